/*
 * Runs an export as one line of stages, each returning at once with result.error set when it fails
 * or is stopped. Sources are read and their animation names compared before the costlier layout
 * and encoding. The image and its description are both complete in memory before the folder is
 * made and the outputs are checked and written. Progress is last asked before the description is
 * built, so an export can't be cancelled after that.
 */
#include "export/EngineExport.h"

#include <filesystem>
#include <set>

#include "export/GodotFrames.h"
#include "file/NewOutputs.h"
#include "file/PosixFile.h"

using file::WriteAll;

namespace exports {

namespace {

// The base name a source gives: a model folder's name, a strip's without .ks.
std::string NameOf(const std::string& source) {
    std::filesystem::path path(source);
    // For "models/hero/" the filename is empty; the parent path is "models/hero", which gives
    // "hero".
    if (!path.has_filename()) path = path.parent_path();  // a folder given with a trailing slash
    return std::filesystem::is_directory(path) ? path.filename().string() : path.stem().string();
}

}  // namespace

ExportResult ExportAnimations(const ExportRequest& request) {
    ExportResult result;
    if (request.sources.empty() && !request.model) {
        result.error = "no source to export";
        return result;
    }
    // Without a progress callback this is true at every step. On a stop it sets the error itself,
    // so callers just return result.
    auto goOn = [&](ExportStep step, std::size_t done, std::size_t total) {
        if (!request.progress || request.progress(step, done, total)) return true;
        result.error = "cancelled";
        return false;
    };
    // The model counts as one source and comes first: with a model and two sources the steps told
    // are 0, 2 and 3 of 3.
    const std::size_t sources = request.sources.size() + (request.model ? 1 : 0);
    if (!goOn(ExportStep::Reading, 0, sources)) return result;
    std::vector<Animation> animations;
    if (request.model && !ReadModel(request.model->move, request.model->jump, animations, result.error)) return result;
    for (std::size_t i = 0; i < request.sources.size(); ++i) {
        if (!ReadSource(request.sources[i], animations, result.error)) return result;
        if (!goOn(ExportStep::Reading, i + 1 + (request.model ? 1 : 0), sources)) return result;
    }
    // Names come from the files, so walk.ks from two folders collides, as do two model folders,
    // which both give "move" and "jump".
    std::set<std::string> names;
    for (const Animation& animation : animations) {
        if (!names.insert(animation.name).second) {
            result.error = "two animations are named \"" + animation.name + "\": export them under other names";
            return result;
        }
        result.frames += animation.frames.records.size();
    }
    result.animations = animations.size();

    if (!goOn(ExportStep::LayingOut, 0, result.frames)) return result;
    // The animations are moved away here, which is why their frames and number are counted above.
    std::optional<SpriteSheet> sheet =
        LayOutSheet(std::move(animations), request.kind, request.transparency, request.padding, result.error);
    if (!sheet || !goOn(ExportStep::Encoding, 0, result.frames)) return result;
    std::optional<std::vector<std::uint8_t>> png = EncodeSheet(*sheet, result.error);
    if (!png || !goOn(ExportStep::Writing, 0, result.frames)) return result;

    const std::string base = !request.name.empty()     ? request.name
                             : request.sources.empty() ? std::string("model")
                                                       : NameOf(request.sources.front());
    const std::string imageName = base + ".png";
    std::string description;
    std::string descriptionName;
    switch (request.target) {
        case Target::Godot4:
        case Target::Godot3:
            description = GodotSpriteFrames(
                *sheet, request.target == Target::Godot3 ? GodotVersion::Godot3 : GodotVersion::Godot4, imageName,
                request.fps);
            descriptionName = base + ".tres";
            break;
        case Target::Aseprite:
            description = AsepriteJson(*sheet, imageName, request.fps, request.meta);
            descriptionName = base + ".json";
            break;
    }

    // The error code is tested and not the return value, which is false also when the folder
    // already exists.
    std::error_code made;
    std::filesystem::create_directories(request.folder, made);
    if (made) {
        result.error = "cannot make the folder " + request.folder + ": " + file::ErrorText(made.value());
        return result;
    }
    const std::filesystem::path folder(request.folder);
    const std::string imagePath = (folder / imageName).string();
    const std::string descriptionPath = (folder / descriptionName).string();
    // The pair is replaced together or not at all, never over a source.
    const std::vector<std::string> paths = {imagePath, descriptionPath};
    file::NewOutputs outputs;
    if (const file::OutputFailure refused = outputs.Check(paths, request.sources)) {
        result.error = "cannot write " + paths[refused.output] + ": " + refused.reason;
        return result;
    }
    const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(description.data()),
                                             description.size());
    // The fills must stand in the order of paths, since a failure's output index picks the path
    // named in the error. They hold png and description by reference, so both must stay unchanged
    // until Write returns.
    const file::FillNewFile fills[] = {[&](int descriptor) { return WriteAll(descriptor, *png); },
                                       [&](int descriptor) { return WriteAll(descriptor, text); }};
    if (const file::OutputFailure failure = outputs.Write(fills)) {
        result.error =
            "cannot write " + paths[failure.output] + ": " + failure.reason + "; neither file was written or changed";
        return result;
    }
    // Paths, pictures and size are set only on success, while animations and frames may already be
    // filled in a failed result.
    result.files = paths;
    result.pictures = sheet->places.size();
    result.width = sheet->width;
    result.height = sheet->height;
    return result;
}

}  // namespace exports
