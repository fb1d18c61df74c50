#pragma once
// Host memory handles: relocatable blocks the host and the add-on hand each other (parameter lists, memo arrays,
// section data, module data). Whoever receives a handle from the host releases it with BMKillHandle.

#include "api/Errors.hpp"

#include <cstdint>

using GSSize = std::int64_t;
using GSHandle = char**;
using GSPtr = char*;

constexpr int ALLOCATE_CLEAR = 2; // allocation flag: the new bytes are zero

// nullptr when the size is negative or memory is short (or a test injects a failure).
GSHandle BMAllocateHandle(GSSize size, int flags, int reserved);
GSSize BMGetHandleSize(GSHandle handle); // 0 for nullptr
// Resizes keeping the common prefix; new bytes are zero when flags holds ALLOCATE_CLEAR.
GSErrCode BMReallocHandle(GSHandle* handle, GSSize newSize, int flags, int reserved);
// A copy of source in *target (nullptr source gives nullptr).
GSErrCode BMHandleToHandle(GSHandle source, GSHandle* target);
// Releases the handle and sets it to nullptr; nullptr is allowed.
void BMKillHandle(GSHandle* handle);
