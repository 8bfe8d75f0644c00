<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>MainWindow</name>
    <message numerus="yes">
        <source>%n video(s) in the list</source>
        <translation>
            <numerusform>%n video in the list</numerusform>
            <numerusform>%n videos in the list</numerusform>
        </translation>
    </message>
</context>
</TS>
