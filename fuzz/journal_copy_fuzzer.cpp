// libFuzzer target: arbitrary bytes as a recovery copy. Decoding either
// fails with the program's exception or gives a key and text that encode to
// a copy which decodes to the very same again.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "journal/Journal.h"
#include "platform/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
    TRecoveryCopy copy;
    try {
        copy = DecodeRecoveryCopy(bytes, "copy.recovery");
    } catch (const Exception&) {
        return 0;
    }
    const std::string again = EncodeRecoveryCopy(copy.key, copy.text, copy.saved);
    TRecoveryCopy back;
    try {
        back = DecodeRecoveryCopy(again, "again.recovery");
    } catch (const Exception&) {
        fuzz::Broken("an encoded copy does not decode");
    }
    fuzz::Check(back.key == copy.key && back.text == copy.text && back.saved == copy.saved,
                "a copy changed on its way back");
    fuzz::Check(RecoveryFileName(copy.key).find('/') == std::string::npos, "a copy's file name holds a slash");
    return 0;
}
