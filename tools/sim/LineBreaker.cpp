#include "LineBreaker.h"

#include <cctype>

namespace sim {

namespace {

enum class Damage { WrongChecksum, LowerCaseChecksum, ZeroBytes, Overlong, Truncated, Count };

} // namespace

std::string BreakSentence(const std::string& sentence, RandomSource& random)
{
    // "$" body "*HH" CR LF
    const std::string line = sentence.substr(0, sentence.size() - 2);
    const std::size_t star = line.size() - 3;
    const std::string body = line.substr(0, star);
    std::string digits = line.substr(star + 1);
    auto damage = static_cast<Damage>(random.Between(0, static_cast<int>(Damage::Count) - 1));
    const bool hasLetter =
        std::isalpha(static_cast<unsigned char>(digits[0])) || std::isalpha(static_cast<unsigned char>(digits[1]));
    if (damage == Damage::LowerCaseChecksum && !hasLetter)
        damage = Damage::WrongChecksum;

    std::string out;
    switch (damage) {
    case Damage::WrongChecksum: {
        static constexpr char hex[] = "0123456789ABCDEF";
        const int flip = random.Between(1, 15);
        const int value = std::stoi(digits, nullptr, 16) ^ flip;
        out = body + '*' + hex[value >> 4] + hex[value & 0xF];
        break;
    }
    case Damage::LowerCaseChecksum:
        for (char& c : digits)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out = body + '*' + digits;
        break;
    case Damage::ZeroBytes: {
        out = line;
        const auto at = static_cast<std::size_t>(random.Between(1, static_cast<int>(body.size()) - 1));
        out.insert(at, random.Unit() < 0.5 ? std::string(1, '\0') : std::string(2, '\0'));
        break;
    }
    case Damage::Overlong:
        out = body + ',' + std::string(static_cast<std::size_t>(random.Between(120, 400)), 'X');
        break;
    case Damage::Truncated:
    case Damage::Count:
        out = body.substr(0, static_cast<std::size_t>(random.Between(1, static_cast<int>(body.size()) - 1)));
        break;
    }
    return out + "\r\n";
}

} // namespace sim
