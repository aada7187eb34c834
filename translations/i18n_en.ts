<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>LanguageChooser</name>
    <message>
        <source>Языковой пакет %1 применится после перезапуска программы</source>
        <translation>Language pack %1 will be applied after the program restarts</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Язык</source>
        <translation>Eng (Англ)</translation>
    </message>
</context>
</TS>
