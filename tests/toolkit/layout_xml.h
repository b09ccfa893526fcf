/*
 * Supplies one fixed window layout as raw XML bytes, defined inline so any test file can include
 * it. The tests store it in the skin archive and then check the built window against the names and
 * numbers written here. It covers fonts by index, a Button default, the control kinds the skins
 * use, hidden and disabled controls, a tab selection and a floating control.
 */
#pragma once

#include <QByteArray>

// A small layout that uses every kind of control the skin files use.
inline QByteArray TestLayout() {
    // Tests depend on these exact values. The title row's buttons are 26, 26, 26 and 42 wide in a
    // 280 window, so with restorebtn hidden the title label gets 280-42-26-26 = 186. The
    // commented-out line_4 and the Unknown element, with the label inside it, must not be built.
    // The meter's value of 250 lies past its max of 100. casepic names "Pic.png", which differs in
    // case from the stored "pic.png".
    return R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="280,430" sizebox="4,4,6,6" caption="0,0,0,30" mininfo="280,430" roundcorner="6,6">
  <Font name="Arial" size="13" default="true"/>
  <Font name="Arial" size="13" bold="true"/>
  <Font name="Arial" size="15" bold="true"/>
  <Default name="Button" value="normalimage=&quot;btn.png&quot; hotimage=&quot;btn.png&quot;"/>
  <Image name="reg_ok.png"/>
  <VerticalLayout name="root" bkcolor="#FFFFFFFF" childpadding="1">
    <HorizontalLayout name="title" height="30">
      <Label name="title_text" text="Title"/>
      <Button name="minbtn" width="26" height="18"/>
      <Button name="maxbtn" width="26" height="18"/>
      <Button name="restorebtn" width="26" height="18" visible="false"/>
      <Button name="closebtn" width="42" height="18" tooltip="close it" normalimage="close.png"/>
    </HorizontalLayout>
    <HorizontalLayout name="lines" height="40" inset="2,2,2,2">
      <Option name="line_1" text="1" group="lines" width="30"/>
      <Option name="line_2" text="2" group="lines" width="30"/>
      <Option name="line_3" text="3" group="lines" width="30" selected="true"/>
      <CheckBox name="check" width="40"/>
      <!-- <Option name="line_4" text="4" group="lines" width="30"/> -->
      <Option name="other_a" group="other" width="30"/>
    </HorizontalLayout>
    <HorizontalLayout height="30">
      <Label name="stat_ext" showhtml="true" text="{i reg_ok.png} 100" tooltip="tip"/>
      <Label name="plain" text="{b}x{/b}"/>
      <Edit name="edit" maxchar="5" text="abc"/>
      <Combo name="combo" itemshowhtml="true"><ListLabelElement text="{f 2}sample{/f}" userdata="7"/></Combo>
      <Unknown name="strange" width="10"><Label name="inside_unknown"/></Unknown>
    </HorizontalLayout>
    <HorizontalLayout height="30">
      <Slider name="slider" min="1" max="100" value="30"/>
      <Progress name="meter" min="1" max="100" value="250"/>
      <Button name="disabled" enabled="false" text="d"/>
      <Control name="pic" bkimage="file='pic.png' source='0,0,4,4'" width="20"/>
      <Control name="casepic" bkimage="Pic.png" width="20"/>
    </HorizontalLayout>
    <TabLayout name="tabs" height="30" selectedid="1">
      <Label name="page0" text="p0"/>
      <Label name="page1" text="p1"/>
    </TabLayout>
    <List name="list" itemselectedbkcolor="#FFFCE9A2">
      <ListHeader height="20"><ListHeaderItem name="h_name" text="Name" width="100"/></ListHeader>
      <ListLabelElement name="row_a" text="a"/>
      <ListLabelElement name="row_b" text="b"/>
    </List>
    <Control name="floater" float="true" pos="10,100,30,120" bkcolor="#FF00FF00"/>
    <Container name="strings" visible="false">
      <Label name="uistr_hello" text="hello %s"/>
      <Label name="uistr_count" text="total: %d"/>
    </Container>
  </VerticalLayout>
</Window>
)";
}
