<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar" sourcelanguage="en">
<context>
    <name>Karvel</name>
    <message>
        <source>Balance</source>
        <translation>الرصيد</translation>
    </message>
    <message>
        <source>Accounting</source>
        <translation>المحاسبة</translation>
    </message>
    <message>
        <source>New / edit account</source>
        <translation>حساب جديد / تعديل</translation>
    </message>
    <message>
        <source>Transaction</source>
        <translation>عملية محاسبية</translation>
    </message>
    <message>
        <source>Transaction: debit</source>
        <translation>عملية محاسبية: مدين</translation>
    </message>
    <message>
        <source>Transaction: credit</source>
        <translation>عملية محاسبية: دائن</translation>
    </message>
    <message>
        <source>Choose the doctor and the day</source>
        <translation>اختيار الطبيب واليوم</translation>
    </message>
    <message>
        <source>New / edit appointment</source>
        <translation>موعد جديد / تعديل</translation>
    </message>
    <message>
        <source>Choose the patient</source>
        <translation>اختيار المريض</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>الوقت</translation>
    </message>
    <message>
        <source>Doctor</source>
        <translation>طبيب</translation>
    </message>
    <message>
        <source>Choose the patient first.</source>
        <translation>يجب اختيار المريض</translation>
    </message>
    <message>
        <source>No gateway and no mail server are set up ([reminders] in the settings): print the call list.</source>
        <translation>لم يضبط مزود رسائل ولا خادم بريد (القسم [reminders] في الإعدادات): اطبع قائمة الاتصال.</translation>
    </message>
    <message>
        <source>Appointment reminders</source>
        <translation>تذكير بالمواعيد</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>اليوم</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>إرسال</translation>
    </message>
    <message>
        <source>Retry failed</source>
        <translation>إعادة الفاشلة</translation>
    </message>
    <message>
        <source>Print call list</source>
        <translation>طباعة قائمة الاتصال</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>not sent</source>
        <translation>لم يرسل</translation>
    </message>
    <message>
        <source>being sent</source>
        <translation>قيد الإرسال</translation>
    </message>
    <message>
        <source>sent at %1</source>
        <translation>أرسل في %1</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>فشل: %1</translation>
    </message>
    <message>
        <source>no e-mail address</source>
        <translation>لا يوجد بريد</translation>
    </message>
    <message>
        <source>no number</source>
        <translation>لا يوجد رقم</translation>
    </message>
    <message>
        <source>not a telephone number</source>
        <translation>رقم غير صالح</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>ملغى</translation>
    </message>
    <message>
        <source>chat</source>
        <translation>محادثة</translation>
    </message>
    <message>
        <source>Call list</source>
        <translation>قائمة الاتصال</translation>
    </message>
    <message>
        <source>Reminder texts</source>
        <translation>نصوص التذكير</translation>
    </message>
    <message>
        <source>Language of patients who have none set</source>
        <translation>لغة المرضى الذين لم تحدد لغتهم</translation>
    </message>
    <message>
        <source>Placeholders: %1</source>
        <translation>الحقول: %1</translation>
    </message>
    <message>
        <source>Arabic text</source>
        <translation>النص العربي</translation>
    </message>
    <message>
        <source>English text</source>
        <translation>النص الإنكليزي</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>موافق</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>Send the patient to the consultation</source>
        <translation>ادخال المريض الى المعاينة</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>اختيار</translation>
    </message>
    <message>
        <source>Picture</source>
        <translation>صورة</translation>
    </message>
    <message>
        <source>Print</source>
        <translation>طباعة</translation>
    </message>
    <message>
        <source>First</source>
        <translation>الأول</translation>
    </message>
    <message>
        <source>Prior</source>
        <translation>السابق</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>التالي</translation>
    </message>
    <message>
        <source>Last</source>
        <translation>الأخير</translation>
    </message>
    <message>
        <source>Insert</source>
        <translation>إضافة</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>حذف</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>تعديل</translation>
    </message>
    <message>
        <source>Post</source>
        <translation>حفظ</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>تحديث</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>بحث</translation>
    </message>
    <message>
        <source>Insurance</source>
        <translation>ضمان</translation>
    </message>
    <message>
        <source>Next visit</source>
        <translation>الزيارة القادمة</translation>
    </message>
    <message>
        <source>Next visit time</source>
        <translation>وقت الزيارة القادمة</translation>
    </message>
    <message>
        <source>The patient&apos;s details</source>
        <translation>بيانات المريض</translation>
    </message>
    <message>
        <source>Choose the operation</source>
        <translation>اختيار العملية</translation>
    </message>
    <message>
        <source>Prior consultation</source>
        <translation>المعاينة السابقة</translation>
    </message>
    <message>
        <source>Next consultation</source>
        <translation>المعاينة التالية</translation>
    </message>
    <message>
        <source>Operations / insurance</source>
        <translation>العمليات / ضمان</translation>
    </message>
    <message>
        <source>Ministry</source>
        <translation>وزارة</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>الصلاحيات</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>اللغة</translation>
    </message>
    <message>
        <source>the date</source>
        <translation>التاريخ</translation>
    </message>
    <message>
        <source>the time</source>
        <translation>الوقت</translation>
    </message>
    <message>
        <source>First record</source>
        <translation>السجل الأول</translation>
    </message>
    <message>
        <source>Prior record</source>
        <translation>السجل السابق</translation>
    </message>
    <message>
        <source>Next record</source>
        <translation>السجل التالي</translation>
    </message>
    <message>
        <source>Last record</source>
        <translation>السجل الأخير</translation>
    </message>
    <message>
        <source>Insert record</source>
        <translation>إضافة سجل</translation>
    </message>
    <message>
        <source>Delete record</source>
        <translation>حذف السجل</translation>
    </message>
    <message>
        <source>Edit record</source>
        <translation>تعديل السجل</translation>
    </message>
    <message>
        <source>Post edit</source>
        <translation>حفظ التعديل</translation>
    </message>
    <message>
        <source>Cancel edit</source>
        <translation>إلغاء التعديل</translation>
    </message>
    <message>
        <source>Refresh data</source>
        <translation>تحديث البيانات</translation>
    </message>
    <message>
        <source>Set bookmark</source>
        <translation>وضع علامة</translation>
    </message>
    <message>
        <source>Go to bookmark</source>
        <translation>الذهاب إلى العلامة</translation>
    </message>
    <message>
        <source>Discard the changes you typed?

Save keeps them, Discard closes without them, Cancel goes back to the window.</source>
        <translation>تجاهل التغييرات التي كتبتها؟

حفظ يبقيها، تجاهل يغلق النافذة دونها، إلغاء يعود إلى النافذة.</translation>
    </message>
    <message>
        <source>Administration</source>
        <translation>الادارة</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>خروج</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>خيارات</translation>
    </message>
    <message>
        <source>Reload the record as it is stored now? (Yes: what you typed is dropped; No: back to what you typed)</source>
        <translation>هل تريد إعادة تحميل السجل كما هو محفوظ الآن؟ (نعم: يُلغى ما كتبته؛ لا: العودة إلى ما كتبته)</translation>
    </message>
    <message>
        <source>First patient</source>
        <translation>المريض الأول</translation>
    </message>
    <message>
        <source>Prior patient</source>
        <translation>المريض السابق</translation>
    </message>
    <message>
        <source>Next patient</source>
        <translation>المريض التالي</translation>
    </message>
    <message>
        <source>Last patient</source>
        <translation>المريض الأخير</translation>
    </message>
    <message>
        <source>Pregnancy</source>
        <translation>الحمل</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>تاريخ</translation>
    </message>
    <message>
        <source>Expected</source>
        <translation>توقع</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>شرح</translation>
    </message>
    <message>
        <source>Done 0/1</source>
        <translation>منفذ0/1</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>إضافة</translation>
    </message>
    <message>
        <source>Add an entry (Insert)</source>
        <translation>إضافة سطر (Insert)</translation>
    </message>
    <message>
        <source>Save all changes</source>
        <translation>حفظ كل التعديلات</translation>
    </message>
    <message>
        <source>Cancel all changes</source>
        <translation>الغاء كل التعديلات</translation>
    </message>
    <message>
        <source>no data</source>
        <translation>لا توجد قيم</translation>
    </message>
    <message>
        <source>Weight and height</source>
        <translation>تغيرات الوزن/الطول</translation>
    </message>
    <message>
        <source>Weight</source>
        <translation>الوزن</translation>
    </message>
    <message>
        <source>kg</source>
        <translation>كغ</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>الطول</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>سم</translation>
    </message>
    <message>
        <source>A formula saved without a value that can be trusted: type the value</source>
        <translation>صيغة حُفظت بلا قيمة يوثق بها: اكتب القيمة</translation>
    </message>
    <message>
        <source>The date held: %1</source>
        <translation>التاريخ المحفوظ: %1</translation>
    </message>
    <message>
        <source>Show all patients</source>
        <translation>عرض كل المرضى</translation>
    </message>
    <message>
        <source>only the patient handed over</source>
        <translation>المريض المحول فقط</translation>
    </message>
    <message>
        <source>search: </source>
        <translation>بحث: </translation>
    </message>
    <message>
        <source>filter: </source>
        <translation>تصفية: </translation>
    </message>
    <message>
        <source>Listed: </source>
        <translation>المعروض: </translation>
    </message>
    <message>
        <source>Consultation history</source>
        <translation>سجل المعاينات</translation>
    </message>
    <message>
        <source>Find a patient</source>
        <translation>بحث عن مريض</translation>
    </message>
    <message>
        <source>Search patients: name or file number</source>
        <translation>بحث عن مريض: الاسم أو رقم الملف</translation>
    </message>
    <message>
        <source>Pregnancy</source>
        <comment>follow-up button</comment>
        <translation>حمل</translation>
    </message>
    <message>
        <source>Open the patient&apos;s link</source>
        <translation>فتح رابط المريض</translation>
    </message>
    <message>
        <source>Export...</source>
        <translation>تصدير...</translation>
    </message>
    <message>
        <source>General report</source>
        <translation>كشف عام</translation>
    </message>
    <message>
        <source>Glasses</source>
        <translation>النظارات</translation>
    </message>
    <message>
        <source>The import stopped:
</source>
        <translation>توقف الاستيراد:
</translation>
    </message>
    <message>
        <source>patients</source>
        <translation>المرضى</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>المنتظرون</translation>
    </message>
    <message>
        <source>Patients waiting</source>
        <translation>المرضى المنتظرون</translation>
    </message>
    <message>
        <source>Sent at</source>
        <translation>وقت الارسال</translation>
    </message>
    <message>
        <source>Take</source>
        <translation>استقبال</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>حذف من القائمة</translation>
    </message>
    <message>
        <source>On the doctor&apos;s waiting list: %1</source>
        <translation>وصل الى قائمة انتظار الطبيب: %1</translation>
    </message>
    <message>
        <source>Take the patient the reception sent?</source>
        <translation>هل تريد استقبال الامر من السكرتيريا</translation>
    </message>
    <message>
        <source>Import patients</source>
        <translation>استيراد المرضى</translation>
    </message>
    <message>
        <source>Choose a folder</source>
        <translation>اختيار مجلد</translation>
    </message>
    <message>
        <source>Patients</source>
        <translation>لائحة المرضى</translation>
    </message>
    <message>
        <source>Reports</source>
        <translation>خيلرات كشف المرضى</translation>
    </message>
    <message>
        <source>Patients list</source>
        <translation>لائحة مرضى</translation>
    </message>
    <message>
        <source>Consultations list</source>
        <translation>لائحة المعاينات</translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation>احصاء</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>report chooser</comment>
        <translation>إغـــلاق</translation>
    </message>
    <message>
        <source>Design the reports</source>
        <translation>تصميم التقارير</translation>
    </message>
    <message>
        <source>Table</source>
        <translation>بالارقام</translation>
    </message>
    <message>
        <source>Chart</source>
        <translation>بياني</translation>
    </message>
    <message>
        <source>Move to the columns</source>
        <translation>نقل إلى الأعمدة</translation>
    </message>
    <message>
        <source>Move to the rows</source>
        <translation>نقل إلى الصفوف</translation>
    </message>
    <message>
        <source>Move to the front</source>
        <translation>نقل إلى البداية</translation>
    </message>
    <message>
        <source>Rows:</source>
        <translation>الصفوف:</translation>
    </message>
    <message>
        <source>Columns:</source>
        <translation>الأعمدة:</translation>
    </message>
    <message>
        <source>Summary:</source>
        <translation>الملخص:</translation>
    </message>
    <message>
        <source>Others</source>
        <translation>أخرى</translation>
    </message>
    <message>
        <source>The chart shows %1 of %2 categories and %3 of %4 series on their own; the rest are summed in &quot;%5&quot; (its bar against the right-hand axis).</source>
        <translation>يعرض المخطط %1 من %2 فئة و%3 من %4 سلسلة منفردة؛ الباقي مجموع في «%5» (عموده على المحور الأيمن).</translation>
    </message>
    <message>
        <source>Date</source>
        <comment>statistics dimension</comment>
        <translation>التاريخ</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>الاسم</translation>
    </message>
    <message>
        <source>Diagnosis</source>
        <translation>المرض</translation>
    </message>
    <message>
        <source>Count</source>
        <translation>العدد</translation>
    </message>
    <message>
        <source>Amount</source>
        <translation>المبلغ</translation>
    </message>
    <message>
        <source>Outside the page</source>
        <translation>خارج الصفحة</translation>
    </message>
    <message>
        <source>First page</source>
        <translation>الصفحة الأولى</translation>
    </message>
    <message>
        <source>Previous page</source>
        <translation>الصفحة السابقة</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>الصفحة التالية</translation>
    </message>
    <message>
        <source>Last page</source>
        <translation>الصفحة الأخيرة</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>تصغير</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>تكبير</translation>
    </message>
    <message>
        <source>(nothing)</source>
        <translation>(لا شيء)</translation>
    </message>
    <message>
        <source>The query did not run: </source>
        <translation>لم يعمل الاستعلام: </translation>
    </message>
    <message>
        <source>Choose from the medications</source>
        <translation>اختيار من الأدوية</translation>
    </message>
    <message>
        <source>Choose from the x-ray examinations</source>
        <translation>اختيار من صور الأشعة</translation>
    </message>
    <message>
        <source>Choose from the laboratory tests</source>
        <translation>اختيار من التحاليل المخبرية</translation>
    </message>
    <message>
        <source>ledger</source>
        <translation>الحركة</translation>
    </message>
    <message>
        <source>accounts</source>
        <translation>الحسابات</translation>
    </message>
    <message>
        <source>appointments</source>
        <translation>المواعيد</translation>
    </message>
    <message>
        <source>audit</source>
        <translation>سجل التغييرات</translation>
    </message>
    <message>
        <source>consultations</source>
        <translation>المعاينات</translation>
    </message>
    <message>
        <source>statistics</source>
        <translation>احصاء</translation>
    </message>
    <message>
        <source>Preparing the patient list: searches and the end of the list follow in a moment...</source>
        <translation>جاري تحضير لائحة المرضى: البحث ونهاية اللائحة بعد لحظات...</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>كلمة السر</translation>
    </message>
    <message>
        <source>User name</source>
        <translation>اسم المستخدم</translation>
    </message>
    <message>
        <source>Close</source>
        <comment>login</comment>
        <translation>إغــــلاق</translation>
    </message>
    <message>
        <source>Wrong password %1 times in a row.</source>
        <translation>كلمة السر خاطئة %1 مرات متتالية.</translation>
    </message>
    <message>
        <source>Wrong password %1 times in a row: wait %2 s before the next attempt.</source>
        <translation>كلمة السر خاطئة %1 مرات متتالية: ستنتظر المحاولة التالية %2 ثانية.</translation>
    </message>
</context>
</TS>
