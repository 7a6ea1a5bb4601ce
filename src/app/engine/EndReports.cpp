/*
 * Turns the reports of what the end of an experiment did to the outputs into run-log sentences.
 * DescribeOffLevel covers three cases for the TTL line. The unit's last answer can differ from the
 * off level, or match it after a second write. Otherwise the last question got no usable answer.
 * Helpers phrase the fate of the first and second writes, so each sentence claims only what the
 * unit confirmed. DescribeMotorOff combines the 5790's answer with the optional yoked unit's, and
 * says which motor may still run and why.
 */
#include "app/engine/EndReports.h"

namespace {

std::string Level(uint8_t level) { return std::to_string(level); }

// "the 5790's motor off", "the motor off of the yoked 5790 (123)".
std::string Owned(const std::string& unit, const std::string& thing) {
  // A name ending in ')' takes "the thing of name" rather than a possessive after the parenthesis;
  // an empty name falls to the possessive form.
  return !unit.empty() && unit.back() == ')' ? "the " + thing + " of " + unit : unit + "'s " + thing;
}

// Why a unit's motor off is not known to have been taken.
std::string MotorOffUnknown(const MotorOffAnswer& answer, const std::string& unit) {
  // Checked in this order: a time-out carries its wait, a cancel comes next, then an unwaited
  // send, whose result may even be kPodOk; any other result is a failure to send.
  if (answer.result == kPodTimeout)
    return unit + " did not answer the motor off within " + std::to_string(answer.waitMs) + " ms";
  if (answer.result == kPodCancelled) return Owned(unit, "motor off") + " was not confirmed (the end was cut short)";
  if (!answer.waited) return Owned(unit, "motor off") + " was not waited for";
  return Owned(unit, "motor off") + " could not be sent (" + PodResultText(answer.result) + ")";
}

// kPodOk alone does not count: a send that was not waited for proves nothing about the motor.
bool SwitchedOff(const MotorOffAnswer& answer) { return answer.result == kPodOk && answer.waited; }

// What became of the off level's first write, and of the second's.
std::string FirstWrite(const OffLevelReport& report) { return report.firstWritten ? "was sent" : "could not be sent"; }
std::string SecondWrite(const OffLevelReport& report) {
  if (!report.written) return "could not be sent again";
  // A first write that failed and a second that went out reads "was sent at the second try".
  return report.firstWritten ? "was sent again" : "was sent at the second try";
}
// Both, after "the off level ".
std::string Writes(const OffLevelReport& report) {
  // With one send there is no second write to tell.
  if (report.sends < 2) return FirstWrite(report);
  if (report.firstWritten && report.written) return "was sent twice";
  // For example, first failed and second written gives "could not be sent and was sent at the
  // second try".
  return FirstWrite(report) + " and " + SecondWrite(report);
}

}  // namespace

std::string DescribeOffLevel(const OffLevelReport& report) {
  const std::string off = Level(report.offLevel);
  const std::string prefix = "The TTL line of the acquisition unit ";
  if (report.asked == kPodOk) {
    // The unit answered with a level other than the off level, so the line is told as not off,
    // whatever the writes did.
    if (report.reported != report.offLevel) {
      return prefix + "is at level " + Level(report.reported) + ", not its off level (" + off +
             "), after the experiment: the unit reported it after the off level " + Writes(report) + ".";
    }
    // Answered with the off level and nothing else was reported after the first write: nothing to
    // tell.
    if (!report.firstReported) return "";
    // ", yet" marks a second write that failed while the unit still reports the off level.
    return prefix + "reported level " + Level(*report.firstReported) + " after its off level (" + off + ") " +
           FirstWrite(report) + " at the end of the experiment; the off level " + SecondWrite(report) +
           (report.written ? ", and" : ", yet") + " the unit reports it.";
  }
  // A second write that went out tells the first's fate ("again", "at the
  // second try"); one that did not must be told with it.
  const std::string known = report.firstReported ? "the unit reported level " + Level(*report.firstReported) +
                                                       " after the off level, which " +
                                                       (report.written ? SecondWrite(report) : Writes(report))
                                                 : "the off level " + FirstWrite(report);
  std::string why;
  // The reason follows the last question's result: a time-out with its wait, a cancel, or any
  // other failure with its text.
  switch (report.asked) {
    case kPodTimeout:
      why = ", but the unit did not answer \"GetTTLOut\" within " + std::to_string(report.waitMs) + " ms";
      break;
    case kPodCancelled: why = "; not confirmed: the end was cut short"; break;
    default: why = std::string(", and asking its level failed (") + PodResultText(report.asked) + ")"; break;
  }
  return prefix + "may not be at its off level (" + off + ") after the experiment: " + known + why + ".";
}

std::string DescribeMotorOff(const MotorOffReport& report) {
  // False when no unit is yoked, so it only means something together with report.yoked.
  const bool yokeOff = report.yoked && SwitchedOff(*report.yoked);
  // An empty name falls back to "yoked 5790".
  const std::string yoked = "the " + (report.yokedName.empty() ? std::string("yoked 5790") : report.yokedName);
  if (SwitchedOff(report.unit)) {
    if (!report.yoked) return "the 5790's motor switched off";
    if (yokeOff) return "the 5790's motor and that of " + yoked + " switched off";
    // Main unit confirmed off and yoked unit not: only the yoked motor may still run.
    return "the 5790's motor switched off; " + MotorOffUnknown(*report.yoked, yoked) + ": its motor may still run";
  }
  // For a time-out of 500 ms this starts "the 5790 did not answer the motor off within 500 ms: its
  // motor".
  std::string line = MotorOffUnknown(report.unit, "the 5790") + ": its motor";
  if (report.yoked) {
    line += yokeOff ? " may still run (that of " + yoked + " switched off)" : " and that of " + yoked + " may still run";
  } else {
    line += " may still run";
  }
  return line;
}
