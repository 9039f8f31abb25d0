import { Building2, CreditCard, Crown, Rocket, Shield, Sparkles, Zap, type LucideIcon } from "lucide-react";

export interface Plan {
  name: string;
  description: string;
  icon: LucideIcon;
  /** Border, diagonal fill, icon tile and icon colour classes. */
  card: string;
  tile: string;
  highlighted: boolean;
}

// Fixed English texts, shown as they stand in both languages. Gradients are interpolated
// in sRGB, between the colours as given.
export const PLANS: readonly Plan[] = [
  {
    name: "Free",
    description: "Basic AI assistance for everyone",
    icon: Zap,
    card: "border-border bg-linear-to-br/srgb from-[#6B7280]/10 to-[#4B5563]/10",
    tile: "bg-[#6B7280]/10 text-[#6B7280]",
    highlighted: false,
  },
  {
    name: "Pro",
    description: "Advanced models & unlimited access",
    icon: Crown,
    card: "border-brand-secondary/30 bg-linear-to-br/srgb from-brand-secondary/10 to-brand-accent/10",
    tile: "bg-brand-secondary/10 text-brand-secondary",
    highlighted: true,
  },
  {
    name: "Enterprise",
    description: "Custom solutions for teams",
    icon: Building2,
    card: "border-[#F59E0B]/20 bg-linear-to-br/srgb from-[#F59E0B]/10 to-[#F97316]/10",
    tile: "bg-[#F59E0B]/10 text-[#F59E0B]",
    highlighted: false,
  },
];

export interface ComingFeature {
  title: string;
  description: string;
  icon: LucideIcon;
}

export const COMING_FEATURES: readonly ComingFeature[] = [
  { icon: CreditCard, title: "Secure payment gateway", description: "Our own custom payment solution" },
  { icon: Shield, title: "SSL encrypted transactions", description: "End-to-end security for all payments" },
  { icon: Rocket, title: "Multiple AI models", description: "Access to GPT-4, Claude, Gemini & more" },
  { icon: Sparkles, title: "Premium features", description: "File uploads, API access, custom instructions" },
];
