// file_attributes.h: carrying a file's extended attributes (and so its ACLs) to another.
#pragma once

#include <string>

namespace cuxsum::files {

// Makes the extended attributes of the file open at `to` exactly those of the file open at
// `from`: every one copied, any other (such as a folder's inherited default ACL) removed. POSIX
// ACLs travel with them, as system.posix_acl_access. Where the filesystem keeps none, there is
// nothing to do. Returns false with `why` when an attribute cannot be carried over.
bool copyExtendedAttributes(int from, int to, std::string* why);

}  // namespace cuxsum::files
