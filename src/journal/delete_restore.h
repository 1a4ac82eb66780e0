// "Delete/Restore Transaction": sets or clears the deleted bit of one
// transaction at a time, on disk at the key press.
#pragma once

namespace morvane {

struct App;

// Opens on the remembered number. Returns with a command pending; F9 leaves
// Correct Transaction pending on the same number.
void delete_restore_screen(App& app);

}  // namespace morvane
