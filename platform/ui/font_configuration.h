#pragma once
// The system's font configuration (its settings files and font caches), which the first text a
// Qt program measures or draws reads on the user-interface thread.

namespace ui {

// Reads the font configuration on the calling thread. The library keeps it for the whole process,
// so a later reader (the first label) finds it ready; called meanwhile from another thread, that
// reader reads it by itself, and the first configuration complete stands.
void loadFontConfiguration();

}  // namespace ui
