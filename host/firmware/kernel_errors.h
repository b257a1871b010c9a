// Error results that several of the kernel's libraries share.
#pragma once

namespace standin {

inline constexpr int ErrorIllegalArgument = int(0x80020001);  // a null name, among others
inline constexpr int ErrorNoKernelMemory = int(0x80020190);   // no room for another kernel object
inline constexpr int ErrorIllegalAttributes = int(0x80020191);
inline constexpr int ErrorWaitDeleted = int(0x800201B5);  // the object was deleted while waited on

}  // namespace standin
