# Sources of the waveform track, time ruler, spin control and insert dialog.
target_sources(vt_ui PRIVATE
  Attributes.cpp Attributes.h
  AttributeWidget.cpp AttributeWidget.h
  AudioTrack.cpp AudioTrack.h HistoryRelay.h
  WaveSpan.h WaveformPainter.cpp WaveformPainter.h WaveformPicture.cpp WaveformPicture.h
  WaveformReader.cpp WaveformReader.h
  InsertAudioDlg.cpp InsertAudioDlg.h
  SpinButton.cpp SpinButton.h
  TimeRuler.cpp TimeRuler.h
  TrackScale.h
  TrackTime.cpp TrackTime.h
  TimeText.cpp TimeText.h
  SelectionSteps.cpp SelectionSteps.h
  SelectionTimeEdits.cpp SelectionTimeEdits.h
  Accessibility.cpp Accessibility.h
  TrackView.cpp TrackView.h
  layout/insertaudio.ui
)
