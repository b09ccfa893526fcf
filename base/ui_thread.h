#pragma once

#include <functional>

// True on the thread that runs the application's event loop.
bool OnUiThread();

// Runs fn on the UI thread: at once when called there, otherwise queued behind
// everything posted before it, so effects arrive in the order they arose.
void RunOnUiThread(std::function<void()> fn);

// Always queues fn for the UI thread, even when called there.
void PostToUiThread(std::function<void()> fn);
