"""Prints the Score signal of an experiment file as MNE reads it: one value a
line, one line per data record. Exits with 77 when MNE cannot be imported."""
import sys

try:
    import mne
except Exception as error:  # noqa: BLE001 - any import failure means: not installed
    print("SKIP python3-mne cannot be imported: %s" % error)
    sys.exit(77)

# Read alone, the one-sample-per-record signal keeps its own rate (no resampling).
raw = mne.io.read_raw_edf(sys.argv[1], include=["Score"], preload=True, verbose="error")
for value in raw.get_data(picks=["Score"])[0]:
    print(int(round(float(value))))
