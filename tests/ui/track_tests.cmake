# Waveform track, ruler and insert dialog tests.
vt_add_test(track_tests
  SOURCES ui/track/TrackTestSupport.cpp ui/track/TrackTimeTest.cpp ui/track/TrackScaleTest.cpp ui/track/AudioTrackTest.cpp
          ui/track/TimeRulerTest.cpp ui/track/TimeTextTest.cpp ui/track/TrackViewModelTest.cpp
          ui/dialogs/InsertAudioTest.cpp ui/controls/ResizeBordersTest.cpp
  LIBS vt_ui Qt6::Test
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
