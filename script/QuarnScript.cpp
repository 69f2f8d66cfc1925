/*
 * Hands out increasing line tokens from one counter, starting at 1.
 */
#include "script/QuarnScript.h"

uint64_t ScriptRuntime::NextLineToken() {
    static uint64_t next = 0;
    return ++next;
}
