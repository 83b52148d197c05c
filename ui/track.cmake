# Sources of the waveform track, time ruler, spin control and insert dialog.
target_sources(vt_ui PRIVATE
)
