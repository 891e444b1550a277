// Undo and redo: whole sessions kept by value. Spectra and chart series share their points
// between copies, so a step costs the small state a command changed, never the points.
#pragma once

#include "workspace/session.h"

#include <cstddef>
#include <deque>
#include <string>

namespace kestrane {

// Steps kept for undo; the oldest is forgotten beyond this.
inline constexpr std::size_t kUndoLimit = 100;

class SessionHistory {
public:
    explicit SessionHistory(std::size_t limit = kUndoLimit) : limit_(limit == 0 ? 1 : limit) {}

    // Keeps `before`, the session as it was before the command `label` ran, as the next undo
    // step, and forgets every redo step.
    void Push(Session before, std::string label);

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // The command an undo (a redo) takes back (runs again), as in the script: "search".
    const std::string& UndoLabel() const;
    const std::string& RedoLabel() const;

    // Puts `current` back to the session before the last command and keeps `current` for
    // redo. False, with `current` untouched, when there is nothing to undo.
    bool Undo(Session& current);
    // Takes back the last undo. False when there is nothing to redo.
    bool Redo(Session& current);

    void Clear();
    std::size_t UndoSteps() const { return undo_.size(); }
    std::size_t RedoSteps() const { return redo_.size(); }
    std::size_t Limit() const { return limit_; }

private:
    struct Step {
        Session State;
        std::string Label;
    };
    std::size_t limit_;
    std::deque<Step> undo_;
    std::deque<Step> redo_;
};

} // namespace kestrane
