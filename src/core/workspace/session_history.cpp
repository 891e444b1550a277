/*
 * Keeps two stacks of whole sessions. Push stores the state from before a command and empties
 * redo. Undo and Redo swap the current session with the top of one stack and push it onto the
 * other under the same label.
 */
#include "workspace/session_history.h"

#include <utility>

namespace kestrane {

namespace {
const std::string kNone;
}

void SessionHistory::Push(Session before, std::string label) {
    redo_.clear();
    undo_.push_back({std::move(before), std::move(label)});
    // Drops the oldest steps first; the constructor makes the limit at least 1.
    while (undo_.size() > limit_) {
        undo_.pop_front();
    }
}

const std::string& SessionHistory::UndoLabel() const {
    return undo_.empty() ? kNone : undo_.back().Label;
}

const std::string& SessionHistory::RedoLabel() const {
    return redo_.empty() ? kNone : redo_.back().Label;
}

bool SessionHistory::Undo(Session& current) {
    if (undo_.empty()) {
        return false;
    }
    Step& step = undo_.back();
    // The current session goes to redo under the undone step's label, so RedoLabel names the same
    // command.
    redo_.push_back({std::move(current), step.Label});
    current = std::move(step.State);
    undo_.pop_back();
    return true;
}

bool SessionHistory::Redo(Session& current) {
    if (redo_.empty()) {
        return false;
    }
    Step& step = redo_.back();
    undo_.push_back({std::move(current), step.Label});
    current = std::move(step.State);
    redo_.pop_back();
    return true;
}

void SessionHistory::Clear() {
    undo_.clear();
    redo_.clear();
}

} // namespace kestrane
