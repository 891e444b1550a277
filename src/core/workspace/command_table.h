// The command table: every command of every window, once. Menus, the batch tool and the tests
// read it; a window handler gathers the arguments (a dialog's answer, a picked row) and runs
// the command by its id.
#pragma once

#include "error.h"
#include "workspace/answered_prompts.h"
#include "workspace/session.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane {

enum class ArgKind {
    Path,  // a file or folder name, as a dialog returns it
    Real,  // a number with "." as decimal point
    Whole, // a whole number
    Text,  // a cell's text as typed, read later with the workspace's separator
};

struct CommandArg {
    ArgKind Kind;
    std::string_view Name; // as help shows it: "FILE", "NM"; "LINE..." repeats (last only)
    // What the window asks the user for it: a dialog's label, in the dialog's unit.
    std::string_view Asks;
    // The word is the number the window asks for times this: 1e-6 for an area in m² asked in
    // mm².
    double PerAsked = 1;
};

// The last argument of a command may be given once or more: "exclude 3 5 7".
inline bool IsRepeated(const CommandArg& arg) {
    return arg.Name.ends_with("...");
}

// The windows, in the order help lists them. Caption is the window's own title.
struct WindowInfo {
    std::string_view Id;         // "main", "curves", ...
    std::string_view ObjectName; // the window's Qt object name
    std::string_view Caption;
    std::string_view Name; // in plain English, for help
};
const std::vector<WindowInfo>& Windows();

// The menus of the windows: a menu bar's menus in the order the bar shows them, submenus and
// popup menus. Items name their menu by its Key.
struct MenuInfo {
    std::string_view Window;     // a WindowInfo::Id
    std::string_view Key;        // its object name, or its caption where it has none
    std::string_view ObjectName; // empty for a menu without one
    std::string_view Caption;    // empty for a popup menu
    // A submenu: the Key of the menu it opens from, where an item of the submenu's object name
    // is placed. Empty for a menu of the bar and for a popup menu.
    std::string_view Parent = {};
    bool Popup = false; // a context menu, not on the bar
};
const std::vector<MenuInfo>& Menus();
const MenuInfo* FindMenu(std::string_view window, std::string_view key);

// What a menu item needs to do anything. Without it the item does nothing, as the windows
// always did (an empty chart), rather than run a row that would refuse.
enum class Need {
    Nothing,
    Curves,      // temperature curves on the curves window's chart
    ProbeCurves, // I-V curves on the I-V window's chart
};

// Where an item sits in its window's menus.
struct MenuPlace {
    std::string_view Menu = {}; // a MenuInfo::Key of the item's window; empty outside menus
    int Order = 0;              // its place among the menu's items, rows and view items alike
    // A line before it: the line's object name, kUnnamedSeparator for one without; empty for
    // none.
    std::string_view Separator = {};
    Need Needs = Need::Nothing;
    bool Checkable = false; // a check mark the window keeps in step with what it shows
};
inline constexpr std::string_view kUnnamedSeparator = "-";

// Where a running command reports: the status texts, its results (fit titles) and notes
// (information boxes, files written).
class CommandOutput {
public:
    virtual ~CommandOutput() = default;
    virtual void Status(const std::string& text) = 0;
    virtual void Result(const std::string& text) = 0;
    virtual void Note(const std::string& text) = 0;
    // Something the user must hear of although the command went on (a kept backup, a record
    // without a sweep): the windows show a warning box, the batch tool prints it even when
    // quiet.
    virtual void Warning(const std::string& text) { Note(text); }
    // A problem the command reports and goes on past (a working file that did not read): the
    // windows show an error box, the batch tool a warning.
    virtual void Error(const std::string& text) { Warning(text); }
    // A message box the command shows as the window's own (a load's warning, an information):
    // the windows show the box, the batch tool a note or a warning.
    virtual void Box(MessageKind kind, const std::string& text) {
        if (kind == MessageKind::Information) {
            Note(text);
        } else {
            Warning(text);
        }
    }
    // Long reading steps report their share done (0 … 1) here when it is set.
    virtual std::function<void(double)> Progress() { return {}; }
    virtual void ProgressDone() {}
    // Runs the long part of a command (reading a large file); the windows run it off the
    // event loop behind a progress box. The effects and their order stay those of a call.
    virtual void Long(const std::function<void()>& work) { work(); }
    // True once the user pressed the progress box's cancel button: work of many steps (fits)
    // checks it between them.
    virtual bool Cancelled() { return false; }
};

// An output that reports nothing: for runs whose effect is read from the session.
class QuietOutput : public CommandOutput {
public:
    void Status(const std::string&) override {}
    void Result(const std::string&) override {}
    void Note(const std::string&) override {}
};

struct CommandDef;

// One command with its arguments resolved, ready to run.
struct CommandCall {
    const CommandDef* Def = nullptr;
    std::vector<std::string> Words; // the arguments as given
    std::vector<double> Numbers;    // per argument: its value for Real and Whole, else 0
    // A step a script recorded as failing after part of its work ("failed ID ..."): a replay
    // runs it and expects the same failure, so the session comes out as it did.
    bool Fails = false;

    // The call in the batch tool's words: "range 1 24".
    std::string Text() const;
    int Whole(std::size_t i) const { return static_cast<int>(Numbers.at(i)); }
};

class SessionHistory;

struct CommandContext {
    Session& S;
    const CommandCall& Call;
    AnsweredPrompts& Ask;
    CommandOutput& Out;
    // The session's undo history; undo and redo need it, nothing else touches it. Null when
    // the session keeps none.
    SessionHistory* History = nullptr;
    const std::string& Word(std::size_t i) const { return Call.Words.at(i); }
};

struct CommandDef {
    std::string_view Id;         // the batch tool's name
    std::string_view Window;     // a WindowInfo::Id
    std::string_view ObjectName; // the Qt object name of its menu item or control; may repeat
                                 // across windows, empty for gestures without one
    MenuPlace Place;             // its menu item's place; {} outside menus
    std::string_view Caption;    // the menu item's or control's own text
    std::string_view Shortcut;   // as QKeySequence::listFromString reads it ("; " between
                                 // alternatives); empty for none
    std::string_view Icon;       // a freedesktop icon name; empty for none
    std::vector<CommandArg> Args;
    std::string_view Help; // plain English
    std::string_view Example;
    void (*Run)(CommandContext& context) = nullptr;
    // False for commands that only write files or messages (exports, the working files, the
    // ranges dialog's rejection) and for undo and redo themselves: running them through a
    // SessionRunner leaves no undo step.
    bool ChangesSession = true;
    // What a failure leaves. False (the default): a failing row changes nothing, the runner
    // puts the session back. True for the rows whose work, once begun, stays done when they
    // stop at an error (a load after its reset, a search after its first spectra, the curves
    // before the one that failed): the runner keeps it, with an undo step, and the script
    // replays the failure ("failed ID ..."). A Refusal leaves nothing in either case.
    bool KeepsWorkOnFailure = false;
};

inline constexpr bool kKeepsSession = false;
inline constexpr bool kChangesSession = true;
inline constexpr bool kKeepsWorkOnFailure = true;

// Menu items that are no rows: what only changes what a window shows (flat view, hiding
// panels, tracing, printing, pictures, help), the windows' toggles and the script items, and
// an item that reaches a row of another window under a caption of its own (the series
// window's export). The menus build them from here, the windows handle them.
struct ViewItemDef {
    std::string_view Window;
    std::string_view ObjectName;
    MenuPlace Place;
    std::string_view Caption;
    std::string_view Shortcut;
    std::string_view Icon;
};

const std::vector<CommandDef>& Commands();
const std::vector<ViewItemDef>& ViewItems();

// What a menu item or control shows: from its command's row, or its view item.
struct MenuEntry {
    std::string_view Caption;
    std::string_view Icon;
    std::string_view Shortcut;
};

// One item of a menu, from a row or a view item.
struct MenuItem {
    std::string_view ObjectName;
    MenuEntry Shown;
    MenuPlace Place;
    const CommandDef* Row = nullptr; // null for a view item
};
// The items of menu `menu` of `window` in their order; rows that share an item (the readers
// of "Открыть") give it once, by the first of them.
std::vector<MenuItem> MenuItems(std::string_view window, std::string_view menu);
// "Файл → " for an item placed in "Файл"; empty outside menus and in popup menus.
std::string MenuPath(std::string_view window, const MenuPlace& place);
// Whether the session holds what an item needs.
bool NeedMet(Need need, const Session& session);
// nullptr for an id the table does not hold.
const CommandDef* FindCommand(std::string_view id);
const WindowInfo* FindWindow(std::string_view id);

// A call that cannot be run: unknown id, missing or malformed argument.
class CommandUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The argument `word` read as `kind`: the number for Real and Whole, 0 otherwise. Throws
// CommandUsageError "'<word>' is not a valid integer value" and the like.
double ParseArgument(ArgKind kind, const std::string& word);
// "нужно аргументов: 2", or "не меньше 1" where the last one repeats: for usage errors.
std::string ArgumentCountText(const CommandDef& def);
// Looks the id up and reads the arguments; throws CommandUsageError.
CommandCall MakeCall(std::string_view id, const std::vector<std::string>& words);

// Runs the call on the session. The message boxes the command shows go to out.Box() after the
// command has run. Throws kestrane::Error with the
// program's message when it fails; the session stays as the command left it.
void RunCommand(Session& session, const CommandCall& call, CommandOutput& out,
                SessionHistory* history = nullptr);

} // namespace kestrane
