// How the plug-in keeps its library loaded once work of its own may outlive the host's last use
// of it (a close handed over to the message thread, a settings save going on after its instance):
// a host may unload the library right after its last close, and the code would be gone under it.
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <dlfcn.h>

namespace kwvst2
{
// Marks the library this code is in never to be unloaded, whatever the host closes later.
inline void keepLibraryLoaded()
{
    Dl_info info {};
    if (dladdr (reinterpret_cast<void*> (&keepLibraryLoaded), &info) != 0 && info.dli_fname != nullptr)
        dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
} // namespace kwvst2
