#include "engine/AudioCodec.h"
#include "engine/PcmFileWriter.h"

namespace vt {

DecodeResult AudioCodec::Decode(const std::filesystem::path& input, const std::filesystem::path& output,
                                const JobControl& control) {
    DecodeResult result;
    Decoder decoder;
    if (Status s = decoder.Open(input); !s) {
        result.status = s;
        return result;
    }
    // The version file and its peak summary are written as the audio arrives.
    PcmFileWriter writer;
    if (Status s = writer.Open(output, decoder.format().channels); !s) {
        result.status = s;
        return result;
    }
    result = decoder.DecodeInto(writer, control);
    if (!result.status) writer.Abandon();
    return result;
}

}  // namespace vt
