#include "engine/AudioCodec.h"

#include "base/ErrorText.h"
#include "engine/PcmFileWriter.h"
#include "engine/PlacedPieceSinks.h"

namespace vt {

Status AudioCodec::CheckOpens(const std::filesystem::path& input) try {
    Decoder decoder;
    return decoder.Open(input);
} catch (const std::exception& e) {
    return FailedByException(ErrorKind::NotDecodable, CannotMessage("open", input, ""), e);
}

DecodeResult AudioCodec::Decode(const std::filesystem::path& input, const std::filesystem::path& output,
                                const JobControl& control, DecodeOptions options) {
    DecodeResult result;
    Decoder decoder(std::move(options));
    if (Status s = decoder.Open(input); !s) {
        result.status = s;
        return result;
    }
    // The version file and its peak summary are written as the audio arrives, each piece of
    // a decode in pieces at its own place.
    PcmFileWriter writer;
    if (Status s = writer.Open(output, decoder.format().channels); !s) {
        result.status = s;
        return result;
    }
    PlacedPieceSinks pieces(writer, decoder.format().channels);
    // Read before the decode, which takes the opened input.
    SourceFacts source = decoder.sourceFacts();
    result = decoder.DecodeInPieces(pieces, control);
    if (!result.status) writer.Abandon();
    result.source = std::move(source);
    return result;
}

}  // namespace vt
