#pragma once
// Start-up steps of the platform that the window waits for the first time it shapes text or
// gives a widget a text, but that need no window: they run on threads of their own beside
// the building of the window. Each does nothing where the platform has no such step.

// Loads the system's font configuration (on Linux, fontconfig's configuration and cache
// files). Needs no application object; Qt's font database then finds it loaded.
void LoadSystemFontConfiguration();

// Connects to the desktop session's message bus, over which accessibility is offered: Qt
// connects to it (and waits) when a widget is first given a text. Once the application
// object exists.
void ConnectSessionBus();
