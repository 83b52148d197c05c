# Waveform track, ruler and insert dialog tests.
