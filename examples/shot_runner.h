#pragma once
// The main job's runner: one kvhost session that plays the shot's acts, one
// script per act, in order, and keeps what each act wrote.
//
//   kvmainjob [--plugins DIR] [--scripts DIR] [--input FILE.obj]
//             [--frames N] OUT_DIR
//
// Everything goes into OUT_DIR (made when missing): the acts' files, the
// listener transcript (listener.txt), the plug-in list (plugins.txt), the
// self-checks (checks.txt) and the page that shows it all (index.html).
// The scripts run with OUT_DIR as the current folder and these globals:
// sampleInput (the absolute path of --input, or undefined for the built-in
// sphere), shotFrames (the length of the fall, 90 by default),
// shotPictureFrames (the frames the fall and its playback are pictured at)
// and shotPictureTags (those frames as texts for file names, "00" to "90").
// Listener output goes to standard output and listener.txt; the plug-ins'
// prompt-line messages appear there too, and the progress of every long
// step on standard error. At the end every act's time is printed.
//
// Exit status 0 when every act ran and every self-check passed; 1 when an
// act failed - "main job: act N 'name' (script) failed: <why>" on standard
// error, the acts after it not run, what the earlier ones wrote left in
// place; 2 on a bad command line.
#include <functional>

#include "host/kvhost/script_interp.h"

namespace shot {

// addCalls adds the job's scene calls (lattice and piece export, splitting)
// to the session's interpreter.
int RunMainJob(int argc, char** argv, const std::function<void(kvhost::script::Interpreter&)>& addCalls);

}  // namespace shot
