import { Globe, Shield, Sparkles, Zap, type LucideIcon } from "lucide-react";

// The download page chooses these texts between English and Arabic itself, outside the
// text table.

interface SellingPointText {
  title: string;
  description: string;
}

export interface SellingPoint {
  icon: LucideIcon;
  /** Icon colour; its tile is the same colour at 10 %. */
  colour: string;
  en: SellingPointText;
  ar: SellingPointText;
}

export const SELLING_POINTS: readonly SellingPoint[] = [
  {
    icon: Zap,
    colour: "bg-[#F59E0B]/10 text-[#F59E0B]",
    en: { title: "Lightning Fast", description: "Native desktop performance with instant responses" },
    ar: { title: "سريع البرق", description: "أداء سطح مكتب أصلي مع استجابات فورية" },
  },
  {
    icon: Shield,
    colour: "bg-[#10B981]/10 text-[#10B981]",
    en: { title: "Secure & Private", description: "End-to-end encryption for all your conversations" },
    ar: { title: "آمن وخاص", description: "تشفير شامل لجميع محادثاتك" },
  },
  {
    icon: Globe,
    colour: "bg-[#3B82F6]/10 text-[#3B82F6]",
    en: { title: "Arabic & English", description: "Full bilingual support with RTL layout" },
    ar: { title: "عربي وإنجليزي", description: "دعم كامل للغتين مع تخطيط من اليمين لليسار" },
  },
  {
    icon: Sparkles,
    colour: "bg-[#A855F7]/10 text-[#A855F7]",
    en: { title: "AI Powered", description: "Advanced AI capabilities for coding, writing & analysis" },
    ar: { title: "مدعوم بالذكاء الاصطناعي", description: "قدرات ذكاء اصطناعي متقدمة للبرمجة والكتابة والتحليل" },
  },
];

/** Labels by language; the values are the same in both. */
export const REQUIREMENTS: readonly { en: string; ar: string; value: string }[] = [
  { en: "OS", ar: "نظام التشغيل", value: "Windows 10/11 (64-bit)" },
  { en: "Processor", ar: "المعالج", value: "Intel/AMD 64-bit" },
  { en: "RAM", ar: "الذاكرة", value: "4 GB" },
  { en: "Disk Space", ar: "المساحة", value: "~150 MB" },
];

export const BACK = { en: "Back", ar: "العودة" } as const;
export const REQUIREMENTS_HEADING = { en: "System Requirements", ar: "متطلبات النظام" } as const;

export type PageLanguage = "en" | "ar";

/** The installer the bundle carries; the browser saves it under the path's last segment. */
export const INSTALLER_PATH = "/Nakhlora AI_1.0.0_x64-setup.exe";
