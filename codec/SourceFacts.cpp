#include "codec/SourceFacts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "codec/MediaInput.h"

namespace vt {

namespace {

// The tags worth carrying from one audio file to another; technical ones (encoder, handler,
// brands, times of muxing) describe the source's file, not the music.
constexpr std::array<std::string_view, 14> kCarriedTags = {
    "artist", "album", "album_artist", "composer", "performer", "genre", "date",
    "track", "disc", "comment", "copyright", "publisher", "lyrics", "language",
};
// A tag longer than this is not carried: a crafted file does not size our output.
constexpr std::size_t kMaxTagBytes = 65536;

ExportFormatKind KindOfCodec(AVCodecID codec) {
    switch (codec) {
        case AV_CODEC_ID_MP3: return ExportFormatKind::Mp3;
        case AV_CODEC_ID_VORBIS: return ExportFormatKind::Vorbis;
        case AV_CODEC_ID_OPUS: return ExportFormatKind::Opus;
        case AV_CODEC_ID_AAC: return ExportFormatKind::M4a;
        case AV_CODEC_ID_FLAC:
        case AV_CODEC_ID_ALAC:
        case AV_CODEC_ID_WAVPACK:
        case AV_CODEC_ID_APE:
        case AV_CODEC_ID_TTA:
            return ExportFormatKind::Flac;
        default: break;
    }
    // Every PCM codec: the working audio is 16-bit PCM already.
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
    if (descriptor && std::string_view(descriptor->name).starts_with("pcm_")) return ExportFormatKind::Wav;
    return ExportFormatKind::Mp3;
}

void AddTags(const AVDictionary* metadata, std::map<std::string, std::string>& tags) {
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(metadata, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        std::string key(entry->key);
        std::ranges::transform(key, key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::string_view value(entry->value);
        if (value.empty() || value.size() > kMaxTagBytes) continue;
        if (std::ranges::find(kCarriedTags, key) == kCarriedTags.end()) continue;
        tags.emplace(std::move(key), value);  // the first found (the container's) wins
    }
}

}  // namespace

SourceFacts ReadSourceFacts(const MediaInput& media) {
    SourceFacts facts;
    const AVFormatContext* format = media.format();
    const AVCodecContext* decoder = media.decoder();
    if (!format || !decoder) return facts;
    facts.format = KindOfCodec(decoder->codec_id);
    AddTags(format->metadata, facts.tags);
    if (media.streamIndex() >= 0 && static_cast<unsigned>(media.streamIndex()) < format->nb_streams) {
        AddTags(format->streams[media.streamIndex()]->metadata, facts.tags);
    }
    return facts;
}

}  // namespace vt
