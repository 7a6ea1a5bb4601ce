"""Prints what MNE makes of an experiment file's start: the measurement date
as whole seconds since 1970 on the first line, then one line per annotation,
"<onset in seconds from that date> <text>". Run with TZ=UTC: the header holds
local time. Exits with 77 when MNE cannot be imported."""
import sys

try:
    import mne
except Exception as error:  # noqa: BLE001 - any import failure means: not installed
    print("SKIP python3-mne cannot be imported: %s" % error)
    sys.exit(77)

raw = mne.io.read_raw_edf(sys.argv[1], preload=False, verbose="error")
print(int(raw.info["meas_date"].timestamp()))
for annotation in raw.annotations:
    print("%.3f %s" % (annotation["onset"], annotation["description"]))
