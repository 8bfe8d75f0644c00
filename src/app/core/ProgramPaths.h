#pragma once

#include <QString>

// Every location the program uses, in one place. Paths are absolute, use "/" and carry no
// trailing separator.
//
// Read-only resources (Data/, the supplied Example/ categories, the manual, Complete.wav) live
// beside the executable in a build tree or portable copy, and under <prefix>/share/stampwise when
// installed (the executable in <prefix>/bin with no Data/ beside it).
// User-writable things (Setup.ini, OutputVideo/, OutputPicture/, Example/User/) live beside the
// executable when that folder is writable and the program is not installed, and in the user's XDG
// folders otherwise ($XDG_CONFIG_HOME/Stampwise for Setup.ini, $XDG_DATA_HOME/Stampwise for the
// rest).
//
// All functions are thread-safe; none but MakeDefaultFolder creates a folder.
namespace ProgramPaths {

// True when the program keeps its writable files beside the executable (a build tree or a
// portable copy, or the tests' override root); false for an installed copy.
bool Portable();

// The folder of the running executable (or the override root).
QString ProgramDir();

// Folder of the read-only resources: ProgramDir() or <prefix>/share/stampwise.
QString ResourceDir();
// ResourceDir()/Data: the program's data files (the film texture clip).
QString DataDir();
// ResourceDir()/Example: the supplied picture categories of the watermark library.
QString ExampleDir();
// ResourceDir()/Complete.wav: the default completion sound.
QString CompletionSoundPath();
// ResourceDir()/Manual: the HTML manual (its start page is index.html).
QString ManualDir();

// Folder that stands for "beside the executable" for files the program writes: ProgramDir() when
// portable, $XDG_DATA_HOME/Stampwise otherwise.
QString WritableDir();
// The settings file.
QString SetupIniPath();
// WritableDir()/OutputVideo and WritableDir()/OutputPicture (may not exist).
QString OutputVideoDir();
QString OutputPictureDir();
// WritableDir()/Example/User: the user's own library pictures.
QString UserExampleDir();

// Creates folder when it is OutputVideoDir() or OutputPictureDir() and does not exist yet: the
// default folders are made on first use, not at installation. True when folder is a folder
// afterwards (whatever folder it is).
bool MakeDefaultFolder(const QString& folder);

// Tests: treat root as the executable's folder, portable (every path above lies under root).
// An empty root returns to the real locations.
void SetOverrideRoot(const QString& root);

// Tests of the layout rules: pretend the executable lives in dir; the installed and portable
// rules above then apply as for a real executable. SetOverrideRoot takes precedence. Empty = the
// real executable.
void SetOverrideExecutableDir(const QString& dir);

}  // namespace ProgramPaths
