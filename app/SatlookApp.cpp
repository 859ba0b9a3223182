#include "app/SatlookApp.h"

#include "app/AboutPpg.h"
#include "app/Sheet.h"
#include "app/resources/SatlookResources.h"
#include "platform/ports/PortMap.h"
#include "platform/ports/PortMapResolver.h"
#include "platform/ports/UserSettings.h"
#include "ui/ResourceIds.h"
#include "ui/field/FieldPpg.h"
#include "ui/info/StatusPpg.h"
#include "ui/setup/GeneralPpg.h"

#include <QApplication>
#include <QSettings>
#include <QWidget>

#include <memory>

bool CSatlookApp::InitInstance()
{
    // Settings live under the maker's key and the program's name, as platform::UserSettings() has them.
    QCoreApplication::setOrganizationName(QStringLiteral("Zelmor"));
    QCoreApplication::setApplicationName(QStringLiteral("Satlook"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SATLOOK_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(SATLOOK_DESKTOP_ID));

    const app::CSatlookResources resources;
    QApplication::setWindowIcon(resources.Icon(resource_ids::pictures::kApplicationIcon));

    // Port names resolve through one map: the user's pins, then the detected serial devices.
    auto portMap = std::make_shared<platform::PortMap>();
    {
        QSettings settings = platform::UserSettings();
        portMap->LoadPins(settings);
    }
    portMap->Refresh();
    platform::InstallPortMapResolver(portMap);

    // A hidden owner that carries the program's title; it is never shown.
    QWidget owner;
    owner.setWindowTitle(resources.String(resource_ids::strings::kTitle));
    owner.setGeometry(0, 0, 10, 10);

    CSheet sheet(QString(), &owner);
    CGeneralPpg setupPage(resources, portMap);
    CStatusPpg infoPage(resources);
    CAboutPpg aboutPage(resources);
    setupPage.m_pStatusPage = &infoPage;
    setupPage.m_bAllSystemsForRun = m_bAllSystems;

    // The Field page only when the user turned it on.
    std::unique_ptr<CFieldPpg> fieldPage;
    if (m_bFieldPage || setupPage.FieldPageSetting()) {
        fieldPage = std::make_unique<CFieldPpg>(resources);
        setupPage.m_pFieldPage = fieldPage.get();
    }

    sheet.AddPage(&setupPage);
    sheet.AddPage(&infoPage);
    sheet.AddPage(&aboutPage);
    if (fieldPage)
        sheet.AddPage(fieldPage.get());
    sheet.DoModal();
    sheet.RemovePage(&setupPage);
    sheet.RemovePage(&infoPage);
    sheet.RemovePage(&aboutPage);
    if (fieldPage)
        sheet.RemovePage(fieldPage.get());

    // The pages, the sheet and the owner go in reverse order of construction.
    return false;
}
