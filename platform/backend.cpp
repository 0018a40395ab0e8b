/*
 * Holds the one platform record; its function pointers start as null.
 */
#include "platform/backend.h"

PlatformBackend platform{};
