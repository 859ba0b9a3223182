/*
 * Sets up the command line options and turns an argument list into an exit status or nothing.
 * AnswerEarly parses first and answers help or version itself; the rest goes to Check, which
 * parses again and reports usage errors. Both share one parser, so IsSet answers from whichever
 * parse ran last.
 */
#include "app/CommandLine.h"

#include <cstdio>

namespace {
constexpr int kExitUsage = 2;
const QString kName = QStringLiteral("Satlook");

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}
} // namespace

CSatlookCommandLine::CSatlookCommandLine()
{
    m_parser.setApplicationDescription(QStringLiteral("Field test utility for serial GPS receivers."));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    // The program's own options, one line each.
    m_parser.addOptions({
        {QStringLiteral("all-systems"), QStringLiteral("Decode every satellite system's talkers for this run.")},
        {QStringLiteral("field"),
         QStringLiteral("Show the Field page (accuracy, fix and signal figures) for this run.")},
    });
}

std::optional<int> CSatlookCommandLine::AnswerEarly(const QStringList& arguments)
{
    const bool parsed = m_parser.parse(arguments);
    // Unknown options may be Qt's own (such as -platform), which the QApplication takes later.
    const bool mayHoldQtOptions = !m_parser.unknownOptionNames().isEmpty();
    // A parse can fail with no unknown name, as when --field=1 gives a value to a plain switch;
    // that is a sure error, reported at once.
    if (!parsed && !mayHoldQtOptions)
        return Check(arguments);
    if (m_parser.isSet(QStringLiteral("help"))) {
        // Without an application object the parser does not know the program's name.
        Print(stdout, m_parser.helpText().replace(QStringLiteral("<executable_name>"), kName));
        return 0;
    }
    if (m_parser.isSet(QStringLiteral("version"))) {
        Print(stdout, kName + QStringLiteral(" " SATLOOK_VERSION "\n"));
        return 0;
    }
    // With "-platform offscreen" Check would reject the option here, so the verdict waits until Qt
    // has taken its own.
    return mayHoldQtOptions ? std::nullopt : Check(arguments);
}

std::optional<int> CSatlookCommandLine::Check(const QStringList& arguments)
{
    QString error;
    // The parser's error wins over a stray argument, and of several stray arguments the first is
    // named.
    if (!m_parser.parse(arguments))
        error = m_parser.errorText();
    else if (!m_parser.positionalArguments().isEmpty())
        error = QStringLiteral("unexpected argument '%1'.").arg(m_parser.positionalArguments().constFirst());
    if (error.isEmpty())
        return std::nullopt;
    Print(stderr, kName + QStringLiteral(": ") + error + QStringLiteral(" (%1 --help lists the options)\n").arg(kName));
    return kExitUsage;
}
