// The signals that ask the game to quit, on POSIX systems: SIGTERM, SIGINT, SIGHUP (the terminal
// closed) and SIGQUIT, which a player or the session sends as closing the window does.
//
// Each ends the game promptly whatever the kit is doing. A handler notes the signal and wakes the
// kit's waits (QuitSignalDescriptor), so that the loop ends as on a closed window, with the game's
// own status. A call of SDL or Xlib may block for good meanwhile (a display that stopped
// answering, a window manager that holds a new window back), and a signal cannot undo it: so the
// handler also sets a deadline, and once it passes with the process still there, the process
// ends at once with the status the game last gave for an end (StatusOfAnEndNow: 0, or 1 on the
// message that the save could not be read or written). A save under way is never cut short by that
// end (SaveUnderway): it is finished first. A message box ends with the signal (ShowApart).
//
// A quit signal the game was started with ignored (a background job of a script, nohup) stays
// ignored, as shells expect. SIGQUIT is a quit like the others: no core file. SIGPIPE is
// ignored, so that a line written to an output nobody reads any longer fails quietly instead of
// ending the game before the player is told anything.
#pragma once

namespace kit::posix {

// Takes the quit signals from now on (once; later calls do nothing).
void HandleQuitSignals();

// A descriptor that becomes readable once a quit signal has come, for the kit's waits to look
// at beside the display's connection; -1 before HandleQuitSignals or where it could not be made.
int QuitSignalDescriptor();

// Whether a quit signal has come.
bool QuitSignalCame();

// Calls show(reason) in a process of its own, in a process group of its own, and returns once it
// has ended: a quit signal meanwhile ends that process and everything it started (a dialog tool,
// a box drawn by a process of SDL's) at once, and this returns, with no deadline set: the caller
// ends the run as it would have once the box was answered. Nothing is shown once a quit signal
// has come.
void ShowApart(void (*show)(const char* reason), const char* reason);

// While one lives, the end that a quit signal sets a deadline for waits: the process ends as
// this is destroyed instead, once the file is written. A save that Failed is the game's to tell
// of: the caller is given it, and the deadline set again, so that the run ends with the status
// the game gives a failed save, or at least half a second later.
class SaveUnderway {
 public:
  SaveUnderway();
  ~SaveUnderway();
  void Failed() { failed_ = true; }
  SaveUnderway(const SaveUnderway&) = delete;
  SaveUnderway& operator=(const SaveUnderway&) = delete;

 private:
  bool failed_ = false;
};

}  // namespace kit::posix
