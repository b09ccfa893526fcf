/*
 * Builds on the main-window fixture to drive the configuration window. SetUp swaps the folder
 * picker and folder opener for lambdas that record their calls in the fixture's members and return
 * folderAnswer_. The helpers find a control by name, read its text, or click it with a real mouse
 * event once it is on screen. TearDown deletes the window before the base class stops the stack.
 * The loopback helpers read conference bridge slot 0 directly through pjsua.
 */
#include "cfg_window_fixture.h"

#include "controls.h"
#include "stack.h"
#include "wait_for.h"

#include <QTest>
#include <chrono>

using namespace std::chrono_literals;

void CfgWindowTest::SetUp() {
    MainWindowTest::SetUp();
    // The picker lambda counts calls, keeps the start folder, and returns whatever folderAnswer_
    // holds at that moment; an empty string acts as a cancel.
    SetFolderPicker([this](QWidget*, const QString& start) {
        ++folderPicks_;
        folderStart_ = start;
        return folderAnswer_;
    });
    SetFolderOpener([this](const QString& folder) { openedFolders_ << folder; });
}

void CfgWindowTest::TearDown() {
    // The window goes while the stack it talks to still runs.
    delete cfg_.data();
    SetFolderPicker(nullptr);
    SetFolderOpener(nullptr);
    MainWindowTest::TearDown();
}

void CfgWindowTest::StartMain() {
    ASSERT_NO_FATAL_FAILURE(CreateWindow());
    ASSERT_NO_FATAL_FAILURE(WaitForStartup());
    ASSERT_TRUE(TelephonyRunning());
}

void CfgWindowTest::OpenCfg() {
    ASSERT_NO_FATAL_FAILURE(StartMain());
    ASSERT_NO_FATAL_FAILURE(OpenCfgWindow());
}

void CfgWindowTest::OpenCfgWindow() {
    cfg_ = OpenConfigurationWindow();
    ASSERT_NE(cfg_, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cfg_));
}

Control* CfgWindowTest::CfgFind(const char* name) const {
    // Null when no window is open, which CfgText turns into "<missing>".
    return cfg_ ? cfg_->FindControl(QString::fromLatin1(name)) : nullptr;
}

QString CfgWindowTest::CfgText(const char* name) const {
    Control* control = CfgFind(name);
    return control ? control->GetText() : QStringLiteral("<missing>");
}

bool CfgWindowTest::CfgVisible(const char* name) const {
    Control* control = CfgFind(name);
    return control && control->IsOwnVisible();
}

void CfgWindowTest::CfgClick(const char* name) {
    Control* control = CfgFind(name);
    ASSERT_NE(control, nullptr) << name;
    // Refusing hidden controls makes a failed page switch show up here instead of as a click that
    // silently does nothing.
    ASSERT_TRUE(control->isVisible()) << name << " is not on screen";
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

void CfgWindowTest::CfgNotify(const char* name, const char* type, int wParam) {
    cfg_->GetPaintManager().SendNotify(CfgFind(name), QString::fromLatin1(type), wParam);
}

int CfgWindowTest::Page() const {
    auto* tab = dynamic_cast<TabLayout*>(CfgFind("tab_cfg"));
    return tab ? tab->GetCurSel() : -1;
}

void CfgWindowTest::FillForm(const Form& form) {
    CfgFind("acnt_srv")->SetText(form.server);
    CfgFind("acnt_port")->SetText(form.port);
    CfgFind("acnt_name")->SetText(form.name);
    CfgFind("acnt_pwd")->SetText(form.password);
    CfgFind("acnt_timeout")->SetText(form.period);
    dynamic_cast<Option*>(CfgFind("acnt_enabled"))->Selected(form.enabled);
}

void CfgWindowTest::ApplyNew(const Form& form) {
    CfgClick("acnt_new");
    FillForm(form);
    CfgClick("acnt_apply");
}

QStringList CfgWindowTest::AccountItems() const {
    QStringList items;
    auto* list = dynamic_cast<Combo*>(CfgFind("acnt_list"));
    for (int i = 0; list && i < list->GetCount(); ++i)
        items << list->GetItemAt(i)->GetText();
    return items;
}

int CfgWindowTest::AccountSelection() const {
    auto* list = dynamic_cast<Combo*>(CfgFind("acnt_list"));
    // Returns -2 when the list is not found, which keeps that case apart from any index the combo
    // itself reports.
    return list ? list->GetCurSel() : -2;
}

bool CfgWindowTest::LoopbackConnected() {
    pjsua_conf_port_info info;
    if (pjsua_conf_get_port_info(0, &info) != PJ_SUCCESS)
        return false;
    // The loop-back is connected when slot 0 lists itself among its own listeners.
    for (unsigned i = 0; i < info.listener_cnt; ++i)
        if (info.listeners[i] == 0)
            return true;
    return false;
}

bool CfgWindowTest::WaitForLoopback(bool connected) {
    if (!WaitFor([&] { return LoopbackConnected() == connected; }, 3s))
        return false;
    // After the wanted state appears, events are pumped for 100 ms and the state is checked again,
    // so a connection that flips back on a later bridge tick still fails.
    PumpEventsFor(100ms);
    return LoopbackConnected() == connected;
}
