/*
 * Hands one path to RepairStrip and turns the result into a message and an exit status. The file
 * is not opened here: any cutting is over when RepairStrip returns, and RunRepair only reports it.
 * An error is reported first; otherwise the kind of damage picks the wording. Results that count
 * as done go to io.out with kDone, refusals to io.err with kRefused.
 */
#include <cinttypes>

#include "Commands.h"
#include "UsageErrors.h"
#include "kinestrip/OutputStrip.h"

using kinestrip::RepairStrip;
using kinestrip::StripDamage;
using kinestrip::StripRepair;

namespace {

// Only a count of 1 is singular, so 0 gives "0 whole frames".
std::string Frames(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " whole frame" : " whole frames");
}

}  // namespace

int RunRepair(std::span<const std::string> args, const CommandOutput& io) {
    constexpr const char* kText = "usage: kinestrip repair FILE.ks\n"
                                  "Cuts off the part of a record that a make which was stopped (killed, or the\n"
                                  "machine lost power) left at the end of FILE.ks, keeping every whole frame.\n"
                                  "A whole strip is left as it is; so is anything that is not whole records\n"
                                  "followed by the start of one more.\n";
    if (AsksForHelp(args)) return Usage(io, true, kText);
    if (args.size() != 1) return WrongArguments(io, args, {}, "FILE.ks", kText);
    const std::string& path = args[0];

    const StripRepair repair = RepairStrip(path);
    if (!repair.error.empty()) {
        std::fprintf(io.err, "kinestrip: %s: %s\n", path.c_str(), repair.error.c_str());
        return kRefused;
    }
    // Read only once the error is known to be empty, as the messages below take their counts from
    // it.
    const StripDamage& damage = repair.damage;
    switch (damage.kind) {
        case StripDamage::Kind::Whole:
            std::fprintf(io.out, "%s: nothing to repair: %s\n", path.c_str(), Frames(damage.wholeFrames).c_str());
            return kDone;
        case StripDamage::Kind::PartialRecord:
            std::fprintf(io.out, "%s: removed %" PRIu64 " bytes of a partial record; %s remain\n", path.c_str(),
                         damage.PartialBytes(), Frames(damage.wholeFrames).c_str());
            return kDone;
        // Both kinds leave the switch for the refusals below, which are chosen by the number of
        // whole frames and not by the kind.
        case StripDamage::Kind::NotAStrip:
        case StripDamage::Kind::Unreadable: break;
    }
    if (damage.wholeFrames == 0) {
        std::fprintf(io.err,
                     "kinestrip: %s: not a kinestrip file: it does not start with a frame's header; left untouched\n",
                     path.c_str());
        return kRefused;
    }
    std::fprintf(io.err,
                 "kinestrip: %s: not a kinestrip file that ends in part of a record (after %s, %" PRIu64
                 " bytes that do not start a record like them); left untouched\n",
                 path.c_str(), Frames(damage.wholeFrames).c_str(), damage.PartialBytes());
    return kRefused;
}
