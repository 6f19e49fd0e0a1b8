#include "package.h"

using TKind = TPackageLine::TKind;

TPackageLine ReadPackageLine(const std::string& text) {
    TPackageLine line;
    if (text.size() <= 3) return line;
    const std::string tag = text.substr(0, 3);
    std::string fields = text.substr(3);
    if (tag == "P#:" || tag == "C#:") {
        line.kind = tag == "P#:" ? TKind::Package : TKind::Category;
        line.number = CutTokenInt(fields, '\t');
        line.name = CutToken(fields, '\t');
    } else if (tag == "G#:") {
        line.kind = TKind::Group;
        line.number = CutTokenInt(fields, '\t');
        line.date = ReadDayMonthYear(CutToken(fields, '\t'));
        line.time = CutToken(fields, '\t');
        line.total = CutTokenInt(fields, '\t');
        line.serverOnly = CutToken(fields, '\t');
        line.category = CutTokenInt(fields, '\t');
    } else if (tag == "Q#:") {
        line.kind = TKind::Question;
        line.number = CutTokenInt(fields, '\t');
        line.level = CutToken(fields, '\t');
        line.stored = CutToken(fields, '\t');
    }
    return line;
}

std::string WritePackageLine(const TPackageLine& line) {
    const std::string number = std::to_string(line.number);
    switch (line.kind) {
        case TKind::Package: return "P#:" + number + "\t" + line.name + "\r\n";
        case TKind::Category: return "C#:" + number + "\t" + line.name + "\r\n";
        case TKind::Group:
            return "G#:" + number + "\t" + (line.date ? FormatDayMonthYear(*line.date) : "") + "\t" + line.time +
                   "\t" + std::to_string(line.total) + "\t" + line.serverOnly + "\t" + std::to_string(line.category) +
                   "\r\n";
        case TKind::Question: return "Q#:" + number + "\t" + line.level + "\t" + line.stored + "\r\n";
        case TKind::None: break;
    }
    return {};
}
