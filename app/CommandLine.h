#pragma once

#include <QCommandLineParser>
#include <QStringList>

#include <optional>

// Satlook's command line. --help and --version are answered from the arguments as given, before
// the window system is reached, so they work without a display; the rest is checked on the
// arguments the QApplication leaves (it takes its own, such as -platform).
class CSatlookCommandLine {
public:
    CSatlookCommandLine();

    // The exit status after printing the help or the version, else nothing.
    std::optional<int> AnswerHelpOrVersion(const QStringList& arguments);
    // The exit status 2 after printing a one-line usage error, else nothing.
    std::optional<int> Check(const QStringList& arguments);

    bool IsSet(const QString& option) const { return m_parser.isSet(option); }

private:
    QCommandLineParser m_parser;
};
