/*
 * Starts the program: message handler first, then the early command line answers, then
 * QApplication and the application itself.
 */
#include "app/CommandLine.h"
#include "app/QuietMessages.h"
#include "app/SatlookApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    InstallQuietMessageHandler();
    CSatlookCommandLine commandLine;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto status = commandLine.AnswerEarly(arguments))
        return *status;

    QApplication application(argc, argv);
    // QApplication has removed the options it knows, so what is still unknown is a usage error.
    if (const auto status = commandLine.Check(QApplication::arguments()))
        return *status;
    CSatlookApp satlook;
    satlook.m_bAllSystems = commandLine.IsSet(QStringLiteral("all-systems"));
    satlook.m_bFieldPage = commandLine.IsSet(QStringLiteral("field"));
    satlook.InitInstance();
    return 0;
}
