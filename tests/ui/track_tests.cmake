# Waveform track, ruler and insert dialog tests.
vt_add_test(track_tests
  SOURCES ui/TrackTestSupport.cpp ui/TrackTimeTest.cpp ui/TrackScaleTest.cpp ui/AudioTrackTest.cpp ui/TimeRulerTest.cpp
          ui/TimeTextTest.cpp
          ui/InsertAudioTest.cpp
  LIBS vt_ui Qt6::Test
  ENVIRONMENT QT_QPA_PLATFORM=offscreen)
