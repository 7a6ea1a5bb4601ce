// Answers of an emulated pod whose state is one struct with a `mutex`: the
// body runs under that lock, fills the reply's values and returns true, or
// returns false to refuse the request (the pod then answers nothing).
//
// The fields of such a state carry no guard annotations: the body is a
// lambda that the lock analysis checks apart from the lock taken here, so
// every body would need its checks switched off. States that their
// responders lock one by one (the 5730, the 5790, the receiver) carry them.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "podsim/EmulatedPod.h"

namespace podsim {

template <typename State, typename Body>
void RespondLocked(EmulatedPod& pod, const std::shared_ptr<State>& state, const std::string& name, Body body) {
  pod.SetResponder(name, [state, name, body](const std::vector<SimValue>& arguments) {
    std::lock_guard<std::mutex> lock(state->mutex);
    std::vector<SimValue> reply;
    if (!body(*state, arguments, reply)) return std::vector<SimReply>{};
    return std::vector<SimReply>{{name, reply}};
  });
}

}  // namespace podsim
