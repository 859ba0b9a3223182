#pragma once

#include <QCommandLineParser>
#include <QStringList>

#include <optional>

// Satlook's command line. --help, --version and usage errors are answered from the arguments as
// given, before the window system is reached, so they work without a display. Only a command line
// with options unknown here waits for the arguments the QApplication leaves, as those may be Qt's
// own (such as -platform).
class CSatlookCommandLine {
public:
    CSatlookCommandLine();

    // Before the QApplication: the exit status after printing the help, the version or a usage
    // error, else nothing.
    std::optional<int> AnswerEarly(const QStringList& arguments);
    // The exit status 2 after printing a one-line usage error, else nothing.
    std::optional<int> Check(const QStringList& arguments);

    bool IsSet(const QString& option) const { return m_parser.isSet(option); }

private:
    QCommandLineParser m_parser;
};
