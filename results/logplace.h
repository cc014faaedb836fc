#pragma once
// The folder of the result log and the temporary file. A copy run from its own writable folder keeps them
// beside its executable, where a portable copy and anyone reading its log expect them. An installed copy,
// a copy in a system folder and a copy in a folder that the user does not own or cannot write keep them in
// the user's state folder (XDG), so that nothing is ever written into a system folder, even by root.

#include <QString>

inline constexpr char StateSubdir[] = "velundra";

struct LogPlaceInputs {
    QString exeDir;        // folder of the running executable
    QString installBinDir; // the install prefix's binary folder, as configured
    QString xdgStateHome;  // $XDG_STATE_HOME as set, empty when unset
    QString home;          // $HOME as set, empty when unset
    QString accountHome;   // the effective user's home in the password database, empty when none
};

struct LogPlace {
    QString dir;            // with its trailing separator; empty when the user has no folder for it at all
    bool stateDir = false;  // the user's state folder, made when the log is first written
};

// Decides the folder; touches no file.
LogPlace ChooseLogPlace(const LogPlaceInputs &in);
// The choice for the running program and its environment.
LogPlace ProgramLogPlace();
// Makes the missing folders of a state folder, private (0700), each only inside a folder of the effective
// user's own. Whether the folder is there now.
bool MakeLogFolder(const LogPlace &place);
