<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>MainWindowUI</name>
    <message>
        <source>MainWindowUI</source>
        <translation>Korvane 卸载程序</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>TheClientIsRunningPrnptTrdtT</source>
        <translation>Korvane 正在运行，请关闭后重新启动卸载程序。</translation>
    </message>
    <message>
        <source>DetermineTheUninstalfYANYiIa</source>
        <translation>确定要从此电脑卸载 Korvane 吗？</translation>
    </message>
    <message>
        <source>ThisSoftwareIsNotCurmXqDCfI</source>
        <translation>此电脑上未安装 Korvane。</translation>
    </message>
    <message>
        <source>TheUninstallerKnowsNoProductKpZrWq</source>
        <translation>卸载程序的配置没有指明有效的产品，未删除任何内容。</translation>
    </message>
    <message>
        <source>TheUninstallDidNotFinishWqPzLm</source>
        <translation>卸载未完成</translation>
    </message>
    <message>
        <source>TheUninstallCouldNotRemoveEverythingJqVbKs</source>
        <translation>卸载未能完成以下步骤：%1。可能有文件残留。</translation>
    </message>
    <message>
        <source>AnotherInstallerIsRunningHvNqTs</source>
        <translation>另一个 Korvane 安装或卸载程序正在运行。请等它结束后再启动本程序。</translation>
    </message>
    <message>
        <source>TheInstallerLockCannotBeTakenPwKzRd</source>
        <translation>无法确认没有其他 Korvane 安装或卸载程序在运行，因此未删除任何内容：%1</translation>
    </message>
    <message>
        <source>AnotherRunIsStillGoingOnWtqPzKd</source>
        <translation>之前的运行仍在进行，请等待其结束。</translation>
    </message>
</context>
</TS>
