/*
 * Makes a folder and each missing folder above it, parents first, counting a level that another
 * maker just created as made.
 */
#include "KwFolderMaker.h"

#include <cerrno>

#include <sys/stat.h>

bool KwFolderMaker::make (const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    const auto parent = folder.getParentDirectory();
    if (parent == folder || ! make (parent))
        return false;
    // EEXIST alone is not enough, since the name may hold a file, so the folder is looked at
    // again.
    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0 || (errno == EEXIST && folder.isDirectory());
}
