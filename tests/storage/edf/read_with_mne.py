"""Reads an EDF file with MNE and prints what it sees, one item a line:
   sfreq <hz>
   times <samples per channel>
   channel <name> <value in the file's units> ...
   annotation <onset> <duration> <text>
Exits with 77 when MNE cannot be imported."""
import sys

try:
    import mne
except Exception as error:  # noqa: BLE001 - any import failure means: not installed
    print("SKIP python3-mne cannot be imported: %s" % error)
    sys.exit(77)

path = sys.argv[1]
raw = mne.io.read_raw_edf(path, preload=True, verbose="error")
print("sfreq", repr(float(raw.info["sfreq"])))
print("times", raw.n_times)
for name in sys.argv[2:]:
    # MNE gives microvolt channels in volts.
    data = raw.get_data(picks=[name])[0] * 1e6
    print("channel", name, " ".join(repr(float(v)) for v in data))
for annotation in raw.annotations:
    print("annotation", repr(float(annotation["onset"])), repr(float(annotation["duration"])),
          annotation["description"])
