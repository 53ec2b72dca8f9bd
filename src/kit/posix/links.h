// Which symbolic links the kit may follow itself, by the rule the system follows them by.
#pragma once

#include <sys/types.h>

namespace kit::posix {

// Whether a process of user `follower` may follow a symbolic link owned by `linkOwner` that lies
// in a folder of mode `folderMode` owned by `folderOwner`. In a sticky folder everyone may write
// to (/tmp, say) a link is followed only when it is the follower's own or the folder owner's, so
// that nobody can plant a link there for another user to write through; anywhere else every link
// is followed. This is Linux's protection of links (fs.protected_symlinks), held to by the kit
// wherever it reads a link itself, whether or not the system protects them.
bool MayFollowLink(mode_t folderMode, uid_t folderOwner, uid_t linkOwner, uid_t follower);

}  // namespace kit::posix
