#include "KwBoundedFileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

bool KwBoundedFileRead::identityOf (const juce::File& file, FileIdentity& identity)
{
    struct stat info {};
    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    identity = { info.st_dev, info.st_ino };
    return true;
}

KwBoundedFileRead::ReadOutcome KwBoundedFileRead::readRegularFile (const juce::File& file, size_t maxBytes,
                                                                   juce::MemoryBlock& contents, FileIdentity* identity)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return ReadOutcome::missing;

    // Only a name that leads to no file is a missing file: one the reader may not see (a folder
    // without the right to look in), or cannot look at now (no descriptor left, a disk's error) is
    // there all the same, and a writer that took it for missing would replace what it holds.
    const auto namesNoFile = [] { return errno == ENOENT || errno == ENOTDIR || errno == ELOOP; };
    struct stat info {};
    if (stat (path.toRawUTF8(), &info) != 0)
        return namesNoFile() ? ReadOutcome::missing : ReadOutcome::failed;
    if (identity != nullptr)
        *identity = { info.st_dev, info.st_ino };
    if (! S_ISREG (info.st_mode))
        return ReadOutcome::notRegularFile;

    // Not blocking: the name may have been swapped for a pipe since the look above.
    const int fd = open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return namesNoFile() ? ReadOutcome::missing : ReadOutcome::failed;

    auto outcome = ReadOutcome::read;
    juce::MemoryOutputStream bytes;
    if (fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        outcome = ReadOutcome::notRegularFile;
    else
    {
        if (identity != nullptr)
            *identity = { info.st_dev, info.st_ino };
        // One byte past the limit tells a file at the limit from a larger one.
        char buffer[16384];
        for (;;)
        {
            const auto wanted = std::min (sizeof (buffer), maxBytes + 1 - bytes.getDataSize());
            const auto got = read (fd, buffer, wanted);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                outcome = ReadOutcome::failed;
                break;
            }
            if (got == 0)
                break;
            bytes.write (buffer, (size_t) got);
            if (bytes.getDataSize() > maxBytes)
            {
                outcome = ReadOutcome::tooLarge;
                break;
            }
        }
    }
    close (fd);

    if (outcome == ReadOutcome::read)
        contents = bytes.getMemoryBlock();
    return outcome;
}
