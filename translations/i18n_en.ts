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
        <source>Orvanta</source>
        <translation>Orvanta</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source> Настройки</source>
        <translation> Settings</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Freeze</source>
        <translation>Freeze</translation>
    </message>
    <message>
        <source>Кадр</source>
        <translation>Snapshot</translation>
    </message>
    <message>
        <source>Серия кадров</source>
        <translation>Snapshot series</translation>
    </message>
    <message>
        <source>Видео</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>Голосовое управление</source>
        <translation>Voice control</translation>
    </message>
    <message>
        <source>Зеленый фильтр</source>
        <translation>Green filter</translation>
    </message>
    <message>
        <source>Синий фильтр</source>
        <translation>Blue filter</translation>
    </message>
    <message>
        <source>Уровень красного</source>
        <translation>Red level</translation>
    </message>
    <message>
        <source>Приблизить</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Отдалить</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Вверх</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>Вниз</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>Вправо</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>Влево</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:12pt; font-style:italic;&quot;&gt;Подключите и укажите камеру в &lt;br/&gt;меню &amp;quot;Настройки&amp;quot; →&amp;quot;Камера&amp;quot;&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;span style=&quot; font-size:12pt; font-style:italic;&quot;&gt;Connect and choose the camera in the &lt;br/&gt;menu &amp;quot;Settings&amp;quot; → &amp;quot;Camera&amp;quot;&lt;/span&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Поиск пациентов...</source>
        <translation>Search patients...</translation>
    </message>
    <message>
        <source>Фильтр</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Добавить пациента</source>
        <translation>Add patient</translation>
    </message>
    <message>
        <source>Обновить таблицу &quot;Пациенты&quot;</source>
        <translation>Refresh the &quot;Patients&quot; table</translation>
    </message>
    <message>
        <source>Добавить исследование</source>
        <translation>Add study</translation>
    </message>
    <message>
        <source>Обновить таблицу &quot;Исследования&quot;</source>
        <translation>Refresh the &quot;Studies&quot; table</translation>
    </message>
    <message>
        <source>Редактировать изображение</source>
        <translation>Edit image</translation>
    </message>
    <message>
        <source>Измеритель</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>Масштаб изображения</source>
        <translation>Image scale</translation>
    </message>
    <message>
        <source>Удалить все изображения</source>
        <translation>Delete all images</translation>
    </message>
    <message>
        <source>Удалить выделенные изображения</source>
        <translation>Delete selected images</translation>
    </message>
    <message>
        <source>Добавить изображение</source>
        <translation>Add image</translation>
    </message>
    <message>
        <source>Обновить изображения в ленте</source>
        <translation>Refresh the image strip</translation>
    </message>
    <message>
        <source>Слайдшоу</source>
        <translation>Slide show</translation>
    </message>
    <message>
        <source>Интервал, с:</source>
        <translation>Interval, s:</translation>
    </message>
    <message>
        <source>Запустить</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Поиск диагнозов...</source>
        <translation>Search diagnoses...</translation>
    </message>
    <message>
        <source>Добавить новую запись</source>
        <translation>Add new record</translation>
    </message>
    <message>
        <source>Обновить таблицу &quot;Диагнозы&quot;</source>
        <translation>Refresh the &quot;Diagnoses&quot; table</translation>
    </message>
    <message>
        <source>Зеленый фильр</source>
        <translation>Green filter</translation>
    </message>
    <message>
        <source>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:10pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot;-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;br /&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot; &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;
&lt;html&gt;&lt;head&gt;&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;
p, li { white-space: pre-wrap; }
&lt;/style&gt;&lt;/head&gt;&lt;body style=&quot; font-family:&apos;MS Shell Dlg 2&apos;; font-size:10pt; font-weight:400; font-style:normal;&quot;&gt;
&lt;p style=&quot;-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;&lt;br /&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Описание...</source>
        <translation>Description...</translation>
    </message>
    <message>
        <source>Показать изображения из галереи</source>
        <translation>Show gallery images</translation>
    </message>
    <message>
        <source>Показать изображения пациента</source>
        <translation>Show patient images</translation>
    </message>
    <message>
        <source>Сравнить изображения</source>
        <translation>Compare images</translation>
    </message>
    <message>
        <source>Загрузить изображение из файла</source>
        <translation>Load image from file</translation>
    </message>
    <message>
        <source>Дата создания снимка:</source>
        <translation>Snapshot date:</translation>
    </message>
    <message>
        <source>Язык</source>
        <translation>Eng (Англ)</translation>
    </message>
</context>
<context>
    <name>MessageWaitingWidget</name>
    <message>
        <source>подождите...</source>
        <translation>please wait...</translation>
    </message>
</context>
<context>
    <name>SaveDeleteProgressWidget</name>
    <message>
        <source>Прервать</source>
        <translation>Abort</translation>
    </message>
</context>
<context>
    <name>StoredWords</name>
    <message>
        <source>Гинеколог</source>
        <translation>Gynecologist</translation>
    </message>
    <message>
        <source>Офтальмолог</source>
        <translation>Ophthalmologist</translation>
    </message>
    <message>
        <source>Дерматолог</source>
        <translation>Dermatologist</translation>
    </message>
    <message>
        <source>Администратор</source>
        <translation>Administrator</translation>
    </message>
    <message>
        <source>Главврач</source>
        <translation>Head doctor</translation>
    </message>
    <message>
        <source>Врач</source>
        <translation>Doctor</translation>
    </message>
    <message>
        <source>Женский</source>
        <translation>Female</translation>
    </message>
    <message>
        <source>Мужской</source>
        <translation>Male</translation>
    </message>
</context>
</TS>
