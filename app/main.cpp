#include "app/QuietMessages.h"
#include "app/SatlookApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    InstallQuietMessageHandler();
    QApplication application(argc, argv);
    CSatlookApp satlook;
    satlook.m_bAllSystems = application.arguments().contains(QStringLiteral("--all-systems"));
    satlook.InitInstance();
    return 0;
}
