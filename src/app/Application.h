#pragma once

// Program entry: parses the command line, creates the main window and runs the event loop.
int RunPanelforge(int argc, char** argv);
